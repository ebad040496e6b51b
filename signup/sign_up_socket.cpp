#include "signup/sign_up_socket.h"

#include "protocol/message_codes.h"
#include "protocol/text_case.h"

CSignUpSocket::CSignUpSocket(qsizetype maxReplyLength, QObject* parent)
    : QTcpSocket(parent), framer_(std::size_t(maxReplyLength)) {
    // Also emitted while a reply's box is open, where readyRead is not.
    connect(this, &QTcpSocket::channelReadyRead, this, &CSignUpSocket::OnReceive);
    connect(this, &QTcpSocket::disconnected, this, &CSignUpSocket::OnServerClosed);
}

// The connection ends with the program: nobody is told, since the owners are going too.
CSignUpSocket::~CSignUpSocket() {
    disconnect();
    abort();
}

bool CSignUpSocket::Send(const std::string& text) {
    if (state() != QAbstractSocket::ConnectedState) {
        return false;
    }
    QByteArray bytes(text.data(), qsizetype(text.size()));
    bytes.append('\0');
    return write(bytes) == bytes.size();
}

void CSignUpSocket::OnReceive() {
    do {
        const QByteArray bytes = isReadable() ? readAll() : QByteArray();
        framer_.Append(std::string_view(bytes.constData(), std::size_t(bytes.size())));
        HandOutReplies();
    } while (bytesAvailable() > 0);
}

// The server's close ends a reply that has no zero byte yet.
void CSignUpSocket::OnServerClosed() {
    OnReceive();
    if (framer_.pendingSize() > 0) {
        framer_.Append(std::string_view("\0", 1));
        HandOutReplies();
    }
    framer_.Reset();
}

void CSignUpSocket::HandOutReplies() {
    std::string reply;
    while (framer_.Next(reply)) {
        emit replyReceived(EqualsIgnoringCase(reply, codes::kSignUpAccepted));
    }
}
