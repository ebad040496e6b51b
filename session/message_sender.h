#pragma once

#include <QString>
#include <string>

// The only path to the chat server: sends one composed message and its zero byte.
class MessageSender {
  public:
    virtual ~MessageSender() = default;
    // False when the message could not be sent (the user has been told).
    virtual bool SendToServer(const std::string& text) = 0;
    // The bytes that stand for a shown text in a message: a name the server sent goes back
    // as the bytes it came with; any other text as UTF-8.
    virtual std::string WireBytes(const QString& text) const { return text.toUtf8().toStdString(); }
};
