/*
 * Lets a test receive desktop notifications without touching the user's session. PrivateSessionBus
 * starts a separate D-Bus daemon and hands out connections to it; RecordingNotificationService is
 * registered on such a connection and keeps what clients send to Notify. The bus has to outlive
 * the use of its connections, because its destructor closes them.
 */
#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// A D-Bus daemon of its own for a test: a private session bus, stopped with the object.
class PrivateSessionBus {
  public:
    // Each failure, be it no executable, no start or no output within ten seconds, leaves the
    // address empty.
    PrivateSessionBus() {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty()) {
            return;
        }
        // With --nofork the daemon stays the direct child of this QProcess, so terminate reaches
        // it. It prints its address on standard output, from where it is read below.
        daemon_.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                               QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
        if (daemon_.waitForStarted() && daemon_.waitForReadyRead(10000)) {
            address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        }
    }
    ~PrivateSessionBus() {
        // Qt keeps connections by name for the whole process, so they are dropped here before
        // their daemon goes away.
        for (const QString& name : std::as_const(connections_)) {
            QDBusConnection::disconnectFromBus(name);
        }
        daemon_.terminate();
        daemon_.waitForFinished(5000);
    }
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    // Empty when no daemon could be started.
    const QString& address() const { return address_; }

    // A connection of its own to this bus.
    QDBusConnection Connect(const QString& name) {
        // connectToBus returns the existing connection when a name is already taken. Adding the
        // address keeps the same name on two buses apart.
        connections_.append(name + QLatin1Char('@') + address_);
        return QDBusConnection::connectToBus(address_, connections_.back());
    }

  private:
    QProcess daemon_;
    QString address_;
    QStringList connections_;
};

// A freedesktop notification service that records what it is asked to show.
class RecordingNotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
  public:
    struct Notification {
        QString appName;
        uint replacesId;
        QString summary;
        QString body;
        QVariantMap hints;
    };

    explicit RecordingNotificationService(QStringList capabilities)
        : capabilities_(std::move(capabilities)) {}

    // The object is exported before the service name is claimed, so a client that sees the name
    // finds the object ready. False if either step fails.
    bool Register(QDBusConnection bus) {
        return bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                                  QDBusConnection::ExportAllSlots) &&
               bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }

    const QList<Notification>& notifications() const { return notifications_; }

  public slots:
    QStringList GetCapabilities() { return capabilities_; }

    // The unnamed parameters are not recorded but must stay, since QtDBus derives the D-Bus
    // signature from the slot's types. The id returned is the count so far, 1 for the first, so it
    // is not 0. A replacement is added as a new entry too, with replacesId kept for the test to
    // check.
    uint Notify(const QString& appName, uint replacesId, const QString&, const QString& summary,
                const QString& body, const QStringList&, const QVariantMap& hints, int) {
        notifications_.append({appName, replacesId, summary, body, hints});
        return uint(notifications_.size());
    }

    // Present so that clients can call it; a closed notification stays in the record.
    void CloseNotification(uint) {}

  private:
    QStringList capabilities_;
    QList<Notification> notifications_;
};
