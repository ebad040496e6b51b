/*
 * Sends one notification at a time over D-Bus in two asynchronous calls: the first asks for the
 * service's capabilities, the second carries the texts. Show starts this chain or, while onItsWay_
 * is set, parks the texts in waiting_. Each end of the chain, a failed reply included, goes
 * through SendWaiting, which clears the flag and starts again with parked texts. A new way out
 * must do the same, or later notifications would wait for ever.
 */
#include "app/desktop_notifications.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>
#include <utility>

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
    // The ampersand goes first; done later, it would escape the ampersands that the other two
    // replacements bring in.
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

void DesktopNotifications::Show(const QString& summary, const QString& body) {
    if (onItsWay_) {
        waiting_ = Texts{summary, body};
        return;
    }
    if (Bus().isConnected()) {
        AskCapabilities({summary, body});
    }
}

// Whether the service reads markup is asked each time, so a service started or replaced
// during the run is read right.
void DesktopNotifications::AskCapabilities(const Texts& texts) {
    onItsWay_ = true;
    auto* watcher =
        new QDBusPendingCallWatcher(Bus().asyncCall(Call(QStringLiteral("GetCapabilities"))), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, texts] {
        watcher->deleteLater();
        const QDBusPendingReply<QStringList> capabilities = *watcher;
        if (capabilities.isError()) {
            SendWaiting();
            return;
        }
        const bool readsMarkup = capabilities.value().contains(QStringLiteral("body-markup"));
        Notify({texts.summary, readsMarkup ? EscapeMarkup(texts.body) : texts.body});
    });
}

void DesktopNotifications::Notify(const Texts& texts) {
    QDBusMessage notify = Call(QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), kDesktopEntry},
                            {QStringLiteral("category"), QStringLiteral("im.received")},
                            {QStringLiteral("suppress-sound"), true}};
    // The order and C++ types of these arguments make up the call's D-Bus signature, so shownId_
    // has to stay a uint and the expiry an int. A shownId_ of 0, as before the first success,
    // replaces nothing.
    notify << kProgramName << shownId_ << kDesktopEntry << texts.summary << texts.body
           << QStringList() << hints << kDefaultExpiry;
    auto* watcher = new QDBusPendingCallWatcher(Bus().asyncCall(notify), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        const QDBusPendingReply<uint> shown = *watcher;
        // After an error the earlier number stays, so the next notification still asks to replace
        // that one.
        if (!shown.isError()) {
            shownId_ = shown.value();
        }
        SendWaiting();
    });
}

void DesktopNotifications::SendWaiting() {
    // Cleared first, or Show would park the texts again instead of sending them.
    onItsWay_ = false;
    if (waiting_) {
        // waiting_ is emptied as it is read; texts left there would be sent again after each
        // round.
        const Texts next = *std::exchange(waiting_, std::nullopt);
        Show(next.summary, next.body);
    }
}

QDBusConnection& DesktopNotifications::Bus() {
    if (!bus_) {
        bus_ = QDBusConnection::sessionBus();
    }
    return *bus_;
}
