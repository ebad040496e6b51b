#pragma once

#include "server/client_link.h"

// Sends one message to every logged-on client at once, for connections that do that cheaper
// than one by one.
class Broadcast {
  public:
    virtual ~Broadcast() = default;

    virtual void ToAllLoggedOn(const SharedMessage& message) = 0;
};
