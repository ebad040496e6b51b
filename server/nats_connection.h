#pragma once

#include <nats/nats.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// One connection to the bus's servers (libnats): the URLs are tried in the order given, at
// start and on every reconnect, without end; a server that vanishes is noticed within a few
// seconds by pings. The handlers run on libnats' threads.
class NatsConnection {
  public:
    struct Handlers {
        std::function<void()> disconnected;
        std::function<void()> reconnected;
    };
    using MessageHandler = std::function<void(std::string_view subject, std::string_view data)>;

    // Stops the deliveries of one subscription when destroyed; no handler call is running or
    // follows once it is gone.
    class Subscription {
      public:
        ~Subscription();
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;

      private:
        friend class NatsConnection;
        struct Delivery;
        Subscription(natsSubscription* subscription, std::unique_ptr<Delivery> delivery);

        natsSubscription* subscription_;
        std::unique_ptr<Delivery> delivery_;
    };

    // Throws std::runtime_error when no server can be reached.
    NatsConnection(const std::vector<std::string>& urls, Handlers handlers);
    ~NatsConnection();
    NatsConnection(const NatsConnection&) = delete;
    NatsConnection& operator=(const NatsConnection&) = delete;

    bool Connected() const;
    // False when the message could not be queued (logged by the caller).
    bool Publish(const std::string& subject, std::string_view data);
    // Waits until what was published has reached the server, at most the time given.
    void Flush(std::chrono::milliseconds timeout);
    std::unique_ptr<Subscription> Subscribe(const std::string& subject, MessageHandler handler);
    jsCtx* JetStream() const { return jetStream_; }
    // The server the connection is on, for the log (without a user or password).
    std::string ServerUrl() const;

  private:
    struct Events;

    std::unique_ptr<Events> events_;
    natsConnection* connection_ = nullptr;
    jsCtx* jetStream_ = nullptr;
};

// A URL for the log: "nats://user:password@host:4222" as "nats://****@host:4222".
std::string WithoutCredentials(std::string_view url);

// libnats' text for a status, with the last error's detail when there is one.
std::string NatsErrorText(natsStatus status);
