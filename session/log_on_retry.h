#pragma once

// Logs on again after the server has refused the log-on: asks for the log-on line, then
// sends it on the open connection, or connects anew when the connection has closed.
class LogOnRetry {
  public:
    virtual ~LogOnRetry() = default;
    virtual void RetryLogOn() = 0;
    // The server refused the log-on, banned the user, or said that the name has logged on
    // elsewhere: a lost connection is not logged on again by itself until the user logs on.
    virtual void ForgoReconnect() = 0;
};
