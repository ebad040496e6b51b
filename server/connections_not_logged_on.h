#pragma once

#include <list>
#include <unordered_map>

class ClientConnection;

// The served connections in the order they came, so that the oldest one that has not logged
// on can be found when the server is full. One that has logged on since is forgotten when a
// search passes it.
class ConnectionsNotLoggedOn {
  public:
    void Add(ClientConnection* connection);
    void Remove(ClientConnection* connection);
    // The oldest connection that has not logged on, taken off the list; null when none.
    ClientConnection* TakeOldest();

  private:
    std::list<ClientConnection*> oldestFirst_;
    std::unordered_map<ClientConnection*, std::list<ClientConnection*>::iterator> positions_;
};
