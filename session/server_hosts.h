#pragma once

#include <QString>

struct ServerMessage;

// Appends the servers of a ServerHosts message to the server list, one line each, from
// field 1 up to the first empty field. A field holding CR or LF is not written, nor a host
// the list already holds (letter case ignored), nor any host once the list holds
// kMaxServerHosts.
void AppendServerHosts(const QString& hostsFile, const ServerMessage& message);

inline constexpr int kMaxServerHosts = 64;
