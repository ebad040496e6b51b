#pragma once

#include <QTcpSocket>
#include <functional>
#include <string_view>

#include "protocol/zero_byte_framer.h"

// The one connection to the chat server. Received bytes are framed at their zero bytes and
// each whole message is handed to the message handler, in order, also when a handler
// re-enters the event loop (a modal box) and more bytes arrive meanwhile.
class CServerSocket : public QTcpSocket {
    Q_OBJECT
  public:
    using MessageHandler = std::function<void(std::string_view text)>;

    explicit CServerSocket(std::size_t maxMessageLength, QObject* parent = nullptr);
    ~CServerSocket() override;

    void SetMessageHandler(MessageHandler handler) { handler_ = std::move(handler); }
    // Forgets a partial message of an earlier connection.
    void ResetFraming() { framer_.Reset(); }

  private:
    void OnReceive();
    void HandOutMessages();
    void HandOutLater();

    ZeroByteFramer framer_;
    MessageHandler handler_;
    bool handOutQueued_ = false;
};
