#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <optional>

// Desktop notifications through the freedesktop notification service on a D-Bus bus (the
// session bus by default). Where the bus or the service is missing, nothing is shown and
// nothing is reported. The texts are plain: a service that reads markup in the body gets
// the body escaped. No sound is asked for, and the service is told to play none. The
// session bus is reached only when the first notification is shown.
//
// Each notification takes the place of the program's previous one, and one is on its way
// at a time: what comes meanwhile waits, the newest in place of any older one, so that a
// burst shows its last notification instead of a stack.
class DesktopNotifications : public QObject {
  public:
    explicit DesktopNotifications(std::optional<QDBusConnection> bus = std::nullopt,
                                  QObject* parent = nullptr);

    void Show(const QString& summary, const QString& body);

  private:
    struct Texts {
        QString summary;
        QString body;
    };

    void AskCapabilities(const Texts& texts);
    void Notify(const Texts& texts);
    void SendWaiting();
    QDBusConnection& Bus();

    std::optional<QDBusConnection> bus_;
    bool onItsWay_ = false;
    std::optional<Texts> waiting_;
    // The service's number of the last notification shown, which the next one replaces.
    uint shownId_ = 0;
};
