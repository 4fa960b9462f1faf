#pragma once

#include <QString>
#include <memory>

class QLocalServer;

// A named marker by which other programs find a running program (a local socket
// named after the marker's class). The marker lives as long as this object.
class InstanceMarker {
public:
    explicit InstanceMarker(const QString& className);
    ~InstanceMarker();
    InstanceMarker(const InstanceMarker&) = delete;
    InstanceMarker& operator=(const InstanceMarker&) = delete;
    bool isListening() const;

private:
    std::unique_ptr<QLocalServer> server_;
};

// Looks for a running program's marker; tests can replace the look-up.
class MarkerFinder {
public:
    virtual ~MarkerFinder() = default;
    virtual bool markerExists(const QString& className) = 0;
};

bool markerExists(const QString& className);
void setMarkerFinder(std::unique_ptr<MarkerFinder> finder);
QString markerSocketName(const QString& className);
