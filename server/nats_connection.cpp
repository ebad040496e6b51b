#include "server/nats_connection.h"

#include <future>
#include <stdexcept>

#include "server/bus_drop_log.h"

namespace {

constexpr std::int64_t kPingIntervalMs = 1000;
constexpr int kMaxPingsOut = 2;
constexpr std::int64_t kReconnectWaitMs = 100;
constexpr std::int64_t kConnectTimeoutMs = 2000;
constexpr std::int64_t kJetStreamWaitMs = 2000;
constexpr auto kMostWaitForCallbacks = std::chrono::seconds(2);

class Options {
  public:
    explicit Options(const std::vector<std::string>& urls) {
        Check(natsOptions_Create(&options_));
        std::vector<const char*> servers;
        for (const std::string& url : urls) {
            servers.push_back(url.c_str());
        }
        Check(natsOptions_SetServers(options_, servers.data(), static_cast<int>(servers.size())));
        Check(natsOptions_SetNoRandomize(options_, true));
        Check(natsOptions_SetIgnoreDiscoveredServers(options_, true));
        Check(natsOptions_SetMaxReconnect(options_, -1));
        Check(natsOptions_SetReconnectWait(options_, kReconnectWaitMs));
        Check(natsOptions_SetPingInterval(options_, kPingIntervalMs));
        Check(natsOptions_SetMaxPingsOut(options_, kMaxPingsOut));
        Check(natsOptions_SetTimeout(options_, kConnectTimeoutMs));
    }
    ~Options() { natsOptions_Destroy(options_); }
    Options(const Options&) = delete;
    Options& operator=(const Options&) = delete;

    natsOptions* get() const { return options_; }

  private:
    static void Check(natsStatus status) {
        if (status != NATS_OK) {
            throw std::runtime_error("bus options: " + NatsErrorText(status));
        }
    }

    natsOptions* options_ = nullptr;
};

}  // namespace

std::string NatsErrorText(natsStatus status) {
    std::string text = natsStatus_GetText(status);
    natsStatus last = NATS_OK;
    const char* detail = nats_GetLastError(&last);
    if (detail != nullptr && *detail != '\0') {
        text += std::string(": ") + detail;
    }
    return text;
}

// Outlives the connection's last callback: the closed callback comes after every other.
struct NatsConnection::Events {
    Handlers handlers;
    std::promise<void> closed;

    static void OnDisconnected(natsConnection*, void* self) {
        static_cast<Events*>(self)->handlers.disconnected();
    }
    static void OnReconnected(natsConnection*, void* self) {
        static_cast<Events*>(self)->handlers.reconnected();
    }
    // Asynchronous trouble, such as messages dropped for a subscriber that fell behind.
    static void OnError(natsConnection*, natsSubscription*, natsStatus status, void*) {
        LogDroppedFromBus("messages", std::string("the bus reports ") + natsStatus_GetText(status));
    }
    static void OnClosed(natsConnection*, void* self) {
        static_cast<Events*>(self)->closed.set_value();
    }
};

// Outlives the subscription's last delivery: libnats calls OnComplete after it.
struct NatsConnection::Subscription::Delivery {
    MessageHandler handler;
    std::promise<void> complete;

    static void OnMessage(natsConnection*, natsSubscription*, natsMsg* message, void* self) {
        static_cast<Delivery*>(self)->handler(
            natsMsg_GetSubject(message),
            std::string_view(natsMsg_GetData(message),
                             static_cast<std::size_t>(natsMsg_GetDataLength(message))));
        natsMsg_Destroy(message);
    }
    static void OnComplete(void* self) { static_cast<Delivery*>(self)->complete.set_value(); }
};

NatsConnection::NatsConnection(const std::vector<std::string>& urls, Handlers handlers)
    : events_(std::make_unique<Events>(Events{std::move(handlers), {}})) {
    Options options(urls);
    natsOptions_SetDisconnectedCB(options.get(), &Events::OnDisconnected, events_.get());
    natsOptions_SetReconnectedCB(options.get(), &Events::OnReconnected, events_.get());
    natsOptions_SetClosedCB(options.get(), &Events::OnClosed, events_.get());
    natsOptions_SetErrorHandler(options.get(), &Events::OnError, nullptr);
    const natsStatus status = natsConnection_Connect(&connection_, options.get());
    if (status != NATS_OK) {
        throw std::runtime_error("cannot reach the bus: " + NatsErrorText(status));
    }
    jsOptions jetStreamOptions;
    jsOptions_Init(&jetStreamOptions);
    jetStreamOptions.Wait = kJetStreamWaitMs;
    if (natsConnection_JetStream(&jetStream_, connection_, &jetStreamOptions) != NATS_OK) {
        natsConnection_Destroy(connection_);
        throw std::runtime_error("cannot use the bus's JetStream");
    }
}

NatsConnection::~NatsConnection() {
    jsCtx_Destroy(jetStream_);
    auto closed = events_->closed.get_future();
    natsConnection_Close(connection_);
    if (closed.wait_for(kMostWaitForCallbacks) != std::future_status::ready) {
        // A callback may still come: its closure must stay.
        static_cast<void>(events_.release());
    }
    natsConnection_Destroy(connection_);
}

bool NatsConnection::Connected() const {
    return natsConnection_Status(connection_) == NATS_CONN_STATUS_CONNECTED;
}

bool NatsConnection::Publish(const std::string& subject, std::string_view data) {
    return natsConnection_Publish(connection_, subject.c_str(), data.data(),
                                  static_cast<int>(data.size())) == NATS_OK;
}

void NatsConnection::Flush(std::chrono::milliseconds timeout) {
    natsConnection_FlushTimeout(connection_, timeout.count());
}

std::unique_ptr<NatsConnection::Subscription> NatsConnection::Subscribe(const std::string& subject,
                                                                        MessageHandler handler) {
    auto delivery = std::make_unique<Subscription::Delivery>();
    delivery->handler = std::move(handler);
    natsSubscription* subscription = nullptr;
    const natsStatus status =
        natsConnection_Subscribe(&subscription, connection_, subject.c_str(),
                                 &Subscription::Delivery::OnMessage, delivery.get());
    if (status != NATS_OK) {
        throw std::runtime_error("cannot subscribe to " + subject + ": " + NatsErrorText(status));
    }
    natsSubscription_SetOnCompleteCB(subscription, &Subscription::Delivery::OnComplete,
                                     delivery.get());
    natsSubscription_SetPendingLimits(subscription, -1, -1);
    return std::unique_ptr<Subscription>(new Subscription(subscription, std::move(delivery)));
}

std::string NatsConnection::ServerUrl() const {
    char url[256] = "";
    natsConnection_GetConnectedUrl(connection_, url, sizeof url);
    return WithoutCredentials(url);
}

std::string WithoutCredentials(std::string_view url) {
    const auto scheme = url.find("://");
    const auto start = scheme == std::string_view::npos ? 0 : scheme + 3;
    const auto at = url.find('@', start);
    if (at == std::string_view::npos) {
        return std::string(url);
    }
    return std::string(url.substr(0, start)) + "****" + std::string(url.substr(at));
}

NatsConnection::Subscription::Subscription(natsSubscription* subscription,
                                           std::unique_ptr<Delivery> delivery)
    : subscription_(subscription), delivery_(std::move(delivery)) {}

NatsConnection::Subscription::~Subscription() {
    auto complete = delivery_->complete.get_future();
    natsSubscription_Unsubscribe(subscription_);
    if (complete.wait_for(kMostWaitForCallbacks) != std::future_status::ready) {
        static_cast<void>(delivery_.release());
    }
    natsSubscription_Destroy(subscription_);
}
