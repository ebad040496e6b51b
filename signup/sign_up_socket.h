#pragma once

#include <QTcpSocket>
#include <string>

#include "protocol/zero_byte_framer.h"

// The one connection of the sign-up program to the server. It sends the request and turns
// the bytes that come back into replies, each ended by a zero byte or by the server's close.
class CSignUpSocket : public QTcpSocket {
    Q_OBJECT
  public:
    explicit CSignUpSocket(qsizetype maxReplyLength, QObject* parent = nullptr);
    ~CSignUpSocket() override;

    // Sends the text and its zero byte; false when there is no connection to send on.
    bool Send(const std::string& text);

  signals:
    // One whole reply: accepted when it is the sign-up acceptance.
    void replyReceived(bool accepted);

  private:
    void OnReceive();
    void OnServerClosed();
    void HandOutReplies();

    ZeroByteFramer framer_;
};
