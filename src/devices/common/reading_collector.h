#pragma once

#include <algorithm>
#include <vector>

class MdiFrame;

// The datalogger, as instrument windows see it: after storing a reply a window
// calls CollectDeviceReadings of every child of the frame captioned exactly
// "Datalogger" that implements this.
class ReadingCollector {
public:
    ReadingCollector() { collectors().push_back(this); }
    ReadingCollector(const ReadingCollector&) = delete;
    ReadingCollector& operator=(const ReadingCollector&) = delete;
    virtual ~ReadingCollector() { std::erase(collectors(), this); }
    virtual void CollectDeviceReadings() = 0;

    // Every collector there is, so a window handing over its readings looks at these
    // rather than at every child of the frame.
    static std::vector<ReadingCollector*> all() { return collectors(); }

private:
    static std::vector<ReadingCollector*>& collectors()
    {
        static std::vector<ReadingCollector*> list;
        return list;
    }
};

// CollectDeviceReadings of every child of the frame captioned exactly "Datalogger", in
// the frame's order. Null frame: nothing.
void handReadingsToDatalogger(MdiFrame* frame);
