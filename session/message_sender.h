#pragma once

#include <string>

// The only path to the chat server: sends one composed message and its zero byte.
class MessageSender {
  public:
    virtual ~MessageSender() = default;
    virtual void SendToServer(const std::string& text) = 0;
};
