#pragma once

#include <string_view>

// The users that other nodes of the service hold, as this node knows them.
class UsersElsewhere {
  public:
    virtual ~UsersElsewhere() = default;

    virtual bool IsOnline(std::string_view name) const = 0;
    // One server message for that user, through the node that holds it.
    virtual void SendToUser(std::string_view name, std::string_view message) = 0;
};
