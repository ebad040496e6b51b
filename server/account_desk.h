#pragma once

#include <asio/io_context.hpp>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "server/account_store.h"
#include "server/hash_gate.h"
#include "server/hash_workers.h"
#include "server/log_on_throttle.h"
#include "server/password_hasher.h"
#include "server/session_table.h"
#include "server/store_requests.h"

// Sign-up and log-on. The password hash is made or checked on a hash worker, and the account
// read or written on the store thread, while the connection's input waits, so the client's
// next message is handled after the verdict. The hash gate chooses which hash runs next, so
// that addresses that keep failing cannot hold up the others, and an address that keeps
// failing to log on is refused for a while without a check.
class AccountDesk {
  public:
    using LoggedOn =
        std::function<void(ClientId, const Account&, std::vector<std::string> storedBuddies)>;

    AccountDesk(asio::io_context& loop, SessionTable& sessions, StoreRequests& store,
                const PasswordHasher& hasher, HashWorkers& workers, bool createAccountAtLogOn,
                LoggedOn loggedOn)
        : loop_(loop),
          sessions_(sessions),
          store_(store),
          hasher_(hasher),
          workers_(workers),
          gate_(workers.threads(),
                [this](const std::string& address) {
                    return throttle_.HasRecentFailure(address, LogOnThrottle::Clock::now());
                }),
          createAccountAtLogOn_(createAccountAtLogOn),
          loggedOn_(std::move(loggedOn)) {}

    void SignUp(ClientId id, std::string_view credentials, std::string_view email);
    void LogOn(ClientId id, std::string_view credentials);

  private:
    void CheckPassword(ClientId id, const Account& account, const std::string& password);
    void CreateAndLogOn(ClientId id, const std::string& name, const std::string& password);
    void Admit(ClientId id, const std::string& name);
    // Answers LogOnFailed and counts the failure against the client's address.
    void Refuse(ClientId id, const std::string& why);
    // Answers LogOnFailed after a delay, to a client whose address is blocked.
    void RefuseLater(ClientId id);
    // Runs answer after a delay, the client's input held meanwhile.
    void AnswerLater(ClientId id, std::function<void()> answer);
    // Hashes the password on a worker, then runs then(hash) on the event loop with the hash
    // (empty when hashing failed or found no place).
    void HashThen(ClientId id, const std::string& password,
                  std::function<void(const std::string& hash)> then);
    // Runs work on a hash worker when the hash gate lets it, then done on the event loop;
    // neither runs when the client has gone meanwhile. When the gate has no place, done runs
    // after a delay without work. Work runs on a worker thread: it may touch only what it
    // captured and the hasher, which outlives the workers.
    void Hashed(ClientId id, std::function<void()> work, std::function<void()> done);

    asio::io_context& loop_;
    SessionTable& sessions_;
    StoreRequests& store_;
    const PasswordHasher& hasher_;
    HashWorkers& workers_;
    HashGate gate_;
    LogOnThrottle throttle_;
    bool createAccountAtLogOn_;
    LoggedOn loggedOn_;
};
