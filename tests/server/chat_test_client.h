#pragma once

#include <QTcpSocket>
#include <deque>
#include <string>
#include <vector>

#include "protocol/zero_byte_framer.h"

// A plain-socket chat client for tests: sends texts with their zero byte and takes the
// server's messages one by one, each wait bounded.
class ChatTestClient {
  public:
    static constexpr int kWaitMs = 5000;

    // Connects from the given loopback address to the server on the other (127.0.0.1 unless
    // given).
    explicit ChatTestClient(quint16 port, const QString& fromAddress = QStringLiteral("127.0.0.1"),
                            const QString& serverAddress = QStringLiteral("127.0.0.1"));

    bool connected() const { return socket_.state() == QAbstractSocket::ConnectedState; }
    void Send(const std::string& text);
    void SendRaw(const QByteArray& bytes);

    // The next message, or "<none>" when none came in time.
    std::string Next(int timeoutMs = kWaitMs);
    // Skips messages until one with that code; returns it, or "<none>".
    std::string NextWithCode(const std::string& code, int timeoutMs = kWaitMs);
    // Every message that came before the answer to a probe (a sign-up without a password),
    // so a test can tell that something was not sent.
    std::vector<std::string> Drain();
    // True when the server closes the connection within the time.
    bool WaitForClose(int timeoutMs = kWaitMs);

    // Logs on and returns the messages up to and including the room list ("001...").
    std::vector<std::string> LogOn(const std::string& name, const std::string& password);

  private:
    bool ReadMore(int timeoutMs);

    QTcpSocket socket_;
    ZeroByteFramer framer_{1 << 20};
};

// Creates an account through a connection of its own; true when the server said "390".
bool SignUp(quint16 port, const std::string& name, const std::string& password);
