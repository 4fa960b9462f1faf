#include "platform/instance_marker.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <unistd.h>

namespace {
class LocalSocketFinder : public MarkerFinder {
public:
    bool markerExists(const QString& className) override
    {
        QLocalSocket socket;
        socket.connectToServer(markerSocketName(className));
        const bool found = socket.waitForConnected(200);
        socket.abort();
        return found;
    }
};

std::unique_ptr<MarkerFinder>& currentFinder()
{
    static std::unique_ptr<MarkerFinder> f = std::make_unique<LocalSocketFinder>();
    return f;
}
}

QString markerSocketName(const QString& className)
{
    // Per user, so two users of one PC do not see each other's programs.
    return className + QStringLiteral("-") + QString::number(getuid());
}

InstanceMarker::InstanceMarker(const QString& className)
    : server_(std::make_unique<QLocalServer>())
{
    const QString name = markerSocketName(className);
    if (!server_->listen(name)) {
        // A socket file left by a program that crashed blocks the name; a live one answers.
        if (!markerExists(className)) {
            QLocalServer::removeServer(name);
            server_->listen(name);
        }
    }
}

InstanceMarker::~InstanceMarker() = default;

bool InstanceMarker::isListening() const
{
    return server_->isListening();
}

bool markerExists(const QString& className)
{
    return currentFinder()->markerExists(className);
}

void setMarkerFinder(std::unique_ptr<MarkerFinder> finder)
{
    currentFinder() = std::move(finder);
}
