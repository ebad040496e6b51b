/*
 * Keeps a list in order of arrival and, for each connection, its position there, so that one can
 * be removed from the middle without a search.
 */
#include "server/connections_not_logged_on.h"

#include "server/client_connection.h"

void ConnectionsNotLoggedOn::Add(ClientConnection* connection) {
    positions_.emplace(connection, oldestFirst_.insert(oldestFirst_.end(), connection));
}

void ConnectionsNotLoggedOn::Remove(ClientConnection* connection) {
    const auto found = positions_.find(connection);
    if (found != positions_.end()) {
        oldestFirst_.erase(found->second);
        positions_.erase(found);
    }
}

ClientConnection* ConnectionsNotLoggedOn::TakeOldest() {
    while (!oldestFirst_.empty()) {
        ClientConnection* oldest = oldestFirst_.front();
        Remove(oldest);
        // Already off the list, so a logged-on one is not met again.
        if (!oldest->loggedOn()) {
            return oldest;
        }
    }
    return nullptr;
}
