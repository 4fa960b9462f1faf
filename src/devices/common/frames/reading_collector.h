#pragma once

#include <algorithm>
#include <vector>

class MdiFrame;

// The datalogger, as instrument windows see it: after storing a reply a window
// tells every child of the frame captioned exactly "Datalogger" that implements this.
class ReadingCollector {
public:
    ReadingCollector() { collectors().push_back(this); }
    ReadingCollector(const ReadingCollector&) = delete;
    ReadingCollector& operator=(const ReadingCollector&) = delete;
    virtual ~ReadingCollector() { std::erase(collectors(), this); }
    virtual void CollectDeviceReadings() = 0;
    // The readings changed: a collector may collect them at once or later, as long as
    // whatever reads what it collected sees them first.
    virtual void readingsChanged() { CollectDeviceReadings(); }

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

// readingsChanged of every child of the frame captioned exactly "Datalogger", in the
// frame's order. Null frame: nothing.
void handReadingsToDatalogger(MdiFrame* frame);
