#pragma once

class QHostAddress;

// Decides which viewers may watch the broadcast.
class ViewerGate {
  public:
    virtual ~ViewerGate() = default;
    virtual bool Admits(const QHostAddress& viewer) const = 0;
};
