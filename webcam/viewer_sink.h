#pragma once

#include <functional>

class QHostAddress;

// Where the front door hands the sockets of accepted viewers.
class ViewerSink {
  public:
    virtual ~ViewerSink() = default;
    virtual bool IsStreaming() const = 0;
    virtual int ViewerCount() const = 0;
    // Takes over the socket of a viewer at that address: the sink writes the stream to it and
    // closes it.
    virtual void AddViewer(int socketDescriptor, const QHostAddress& from) = 0;
    // Stops streaming to, and closes, every viewer whose address the test picks.
    virtual void CutViewers(const std::function<bool(const QHostAddress&)>& picks) = 0;
};
