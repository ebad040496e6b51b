#pragma once

#include <QObject>

class QHostAddress;

// Decides which viewers may watch the broadcast.
class ViewerGate : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;
    virtual bool Admits(const QHostAddress& viewer) const = 0;

  signals:
    // An address admitted so far may be admitted no longer.
    void narrowed();
};
