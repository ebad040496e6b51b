/*
 * Talks to the server over a Qt socket without an event loop, by blocking calls with time limits.
 * Received bytes pass through the framer, from which Next takes whole messages; NextWithCode,
 * Drain and LogOn are loops over Next that differ in where they stop. Bytes left in the framer
 * stay there for the following call.
 */
#include "chat_test_client.h"

#include <QDeadlineTimer>

namespace {
const std::string kNone = "<none>";
// A sign-up without a password, refused at once and changing nothing, logged on or not.
const std::string kProbe = "1002#@&#probe-without-password";
const std::string kProbeAnswer = "391";

std::string CodeOf(const std::string& message) {
    // Without a separator, find gives npos and substr keeps the whole text, so "391" yields "391"
    // and "102#@&#ann" yields "102".
    return message.substr(0, message.find("#@&#"));
}
}  // namespace

ChatTestClient::ChatTestClient(quint16 port, const QString& fromAddress,
                               const QString& serverAddress) {
    // Binding must precede connecting, as it sets the source address the server sees.
    socket_.bind(QHostAddress(fromAddress));
    socket_.connectToHost(serverAddress, port);
    socket_.waitForConnected(kWaitMs);
}

void ChatTestClient::Send(const std::string& text) {
    SendRaw(QByteArray(text.data(), qsizetype(text.size())) + QByteArray(1, '\0'));
}

void ChatTestClient::SendRaw(const QByteArray& bytes) {
    socket_.write(bytes);
    socket_.waitForBytesWritten(kWaitMs);
}

std::string ChatTestClient::Next(int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    std::string message;
    // The framer is asked before the socket, since one read may have brought several messages; a
    // read that brings only part of one leads to another round.
    while (!framer_.Next(message)) {
        if (deadline.hasExpired() || !ReadMore(int(deadline.remainingTime()))) {
            return kNone;
        }
    }
    return message;
}

std::string ChatTestClient::NextWithCode(const std::string& code, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        // Each wait gets only the time left, so skipped messages do not extend the total.
        const std::string message = Next(int(deadline.remainingTime()));
        if (message == kNone || CodeOf(message) == code) {
            return message;
        }
    }
    return kNone;
}

std::vector<std::string> ChatTestClient::Drain() {
    Send(kProbe);
    std::vector<std::string> before;
    // This relies on the server answering in order: what an earlier message caused is here before
    // the probe's answer.
    for (std::string message = Next(); message != kProbeAnswer && message != kNone;
         message = Next()) {
        before.push_back(message);
    }
    return before;
}

bool ChatTestClient::WaitForClose(int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (socket_.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        if (socket_.waitForReadyRead(int(deadline.remainingTime()))) {
            framer_.Append(socket_.readAll().toStdString());
        }
    }
    return socket_.state() != QAbstractSocket::ConnectedState;
}

std::vector<std::string> ChatTestClient::LogOn(const std::string& name,
                                               const std::string& password) {
    Send("1#@&#" + name + ":" + password);
    std::vector<std::string> messages;
    for (std::string message = Next(); message != kNone; message = Next()) {
        messages.push_back(message);
        // Stopping at the room list or a refusal makes the last element tell the outcome.
        if (CodeOf(message) == "001" || message == "1006" || message == "1007") {
            break;
        }
    }
    return messages;
}

bool ChatTestClient::ReadMore(int timeoutMs) {
    // waitForReadyRead reports only new data, so bytes already buffered must be looked for first
    // or the wait could run out beside them.
    if (socket_.bytesAvailable() == 0 && !socket_.waitForReadyRead(timeoutMs)) {
        return false;
    }
    const QByteArray bytes = socket_.readAll();
    framer_.Append(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    return true;
}

bool SignUp(quint16 port, const std::string& name, const std::string& password) {
    ChatTestClient client(port);
    client.Send("1002#@&#" + name + ":" + password + "#@&#" + name + "@example.org");
    return client.Next() == "390";
}
