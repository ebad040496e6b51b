#pragma once

#include <QString>

class PeerChatWindows;
class QObject;

// Connects to a peer's chat port. On success the connected socket goes to a new peer chat
// window; a failed or timed-out connect is silent.
void ConnectToPeer(PeerChatWindows& windows, const QString& address, const QString& name,
                   quint16 port, int timeoutMs, QObject* context);
