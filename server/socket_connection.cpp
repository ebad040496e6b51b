/*
 * Closes the socket along with its connection; a negative descriptor is skipped.
 */
#include "server/socket_connection.h"

#include <unistd.h>

SocketConnection::~SocketConnection() {
    if (fd >= 0) {
        ::close(fd);
    }
}
