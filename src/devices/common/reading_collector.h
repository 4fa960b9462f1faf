#pragma once

// The datalogger, as instrument windows see it: after storing a reply a window
// calls CollectDeviceReadings of every child of the frame captioned exactly
// "Datalogger" that implements this.
class ReadingCollector {
public:
    virtual ~ReadingCollector() = default;
    virtual void CollectDeviceReadings() = 0;
};
