/*
 * Builds a member's stream address and turns such an address back into the HTTP one to fetch. The
 * way back checks the host again, as its input can be a string not built here, and replaces the
 * port by the given one.
 */
#include "webcam/cam_stream_address.h"

#include <QHostAddress>
#include <QRegularExpression>

namespace {
const QString kScheme = QStringLiteral("mms://");
const QString kPortSuffix = QStringLiteral(":7070");
constexpr qsizetype kMaxHostNameLength = 253;

bool IsHostName(const QString& address) {
    // One letter or digit, or two with up to 61 characters between them: 1 + 61 + 1 = 63.
    static const QRegularExpression label(
        QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?$"));
    if (address.isEmpty() || address.size() > kMaxHostNameLength) {
        return false;
    }
    // Empty parts are kept, so "a..b" gives an empty label and is refused.
    const QStringList labels = address.split(QLatin1Char('.'));
    return std::all_of(labels.begin(), labels.end(),
                       [](const QString& part) { return label.match(part).hasMatch(); });
}
}  // namespace

bool IsHostNameOrIpLiteral(const QString& address) {
    return !QHostAddress(address).isNull() || IsHostName(address);
}

QString CamStreamAddress(const QString& memberAddress) {
    return kScheme + memberAddress + kPortSuffix;
}

QUrl HttpStreamUrl(const QString& streamAddress, quint16 port) {
    if (!streamAddress.startsWith(kScheme) || !streamAddress.endsWith(kPortSuffix)) {
        return {};
    }
    const QString host = streamAddress.mid(
        kScheme.size(), streamAddress.size() - kScheme.size() - kPortSuffix.size());
    if (!IsHostNameOrIpLiteral(host)) {
        return {};
    }
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    // An IPv6 literal goes in bare; QUrl adds the brackets.
    url.setHost(host);
    url.setPort(port);
    url.setPath(QStringLiteral("/"));
    return url;
}
