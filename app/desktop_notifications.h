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
class DesktopNotifications : public QObject {
  public:
    explicit DesktopNotifications(std::optional<QDBusConnection> bus = std::nullopt,
                                  QObject* parent = nullptr);

    void Show(const QString& summary, const QString& body);

  private:
    void Notify(const QString& summary, const QString& body);

    QDBusConnection& Bus();

    std::optional<QDBusConnection> bus_;
};
