#include "app/desktop_notifications.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kProgramName = QStringLiteral("Ovalo");
const QString kDesktopEntry = QStringLiteral("example.ovalo.Ovalo");
// The service's own default time.
constexpr int kDefaultExpiry = -1;

// Only these three characters start markup in a notification body.
QString EscapeMarkup(const QString& text) {
    QString escaped = text;
    escaped.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    escaped.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    escaped.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    return escaped;
}

QDBusMessage Call(const QString& method) {
    return QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
}
}  // namespace

DesktopNotifications::DesktopNotifications(std::optional<QDBusConnection> bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {}

// Whether the service reads markup is asked each time, so a service started or replaced
// during the run is read right.
void DesktopNotifications::Show(const QString& summary, const QString& body) {
    if (!Bus().isConnected()) {
        return;
    }
    auto* watcher =
        new QDBusPendingCallWatcher(Bus().asyncCall(Call(QStringLiteral("GetCapabilities"))), this);
    QObject::connect(
        watcher, &QDBusPendingCallWatcher::finished, watcher, [this, watcher, summary, body] {
            watcher->deleteLater();
            const QDBusPendingReply<QStringList> capabilities = *watcher;
            if (capabilities.isError()) {
                return;
            }
            const bool readsMarkup = capabilities.value().contains(QStringLiteral("body-markup"));
            Notify(summary, readsMarkup ? EscapeMarkup(body) : body);
        });
}

void DesktopNotifications::Notify(const QString& summary, const QString& body) {
    QDBusMessage notify = Call(QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), kDesktopEntry},
                            {QStringLiteral("category"), QStringLiteral("im.received")},
                            {QStringLiteral("suppress-sound"), true}};
    notify << kProgramName << uint(0) << kDesktopEntry << summary << body << QStringList() << hints
           << kDefaultExpiry;
    Bus().call(notify, QDBus::NoBlock);
}

QDBusConnection& DesktopNotifications::Bus() {
    if (!bus_) {
        bus_ = QDBusConnection::sessionBus();
    }
    return *bus_;
}
