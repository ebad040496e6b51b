#pragma once

// Where the front door hands the sockets of accepted viewers.
class ViewerSink {
  public:
    virtual ~ViewerSink() = default;
    virtual bool IsStreaming() const = 0;
    virtual int ViewerCount() const = 0;
    // Takes over the socket: the sink writes the stream to it and closes it.
    virtual void AddViewer(int socketDescriptor) = 0;
};
