#pragma once

#include <QString>
#include <QUrl>

// Whether a member address is a host name (letters, digits, hyphens and dots in labels of
// at most 63 characters) or an IPv4 or IPv6 literal. Only such an address becomes part of a
// stream address.
bool IsHostNameOrIpLiteral(const QString& address);

// The address the camera grid plays for a member: "mms://" + address + ":7070".
QString CamStreamAddress(const QString& memberAddress);

// The HTTP address a player fetches for a camera stream address: the same host on the given
// port. Empty when the stream address is not of the grid's form or its host is not valid.
QUrl HttpStreamUrl(const QString& streamAddress, quint16 port);
