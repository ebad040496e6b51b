#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "server/account_store.h"
#include "server/hash_workers.h"
#include "server/password_hasher.h"
#include "server/session_table.h"

// Sign-up and log-on. The password hash is made or checked on a hash worker while the
// connection's input waits, so the client's next message is handled after the verdict.
class AccountDesk {
  public:
    using LoggedOn = std::function<void(ClientId, const Account&)>;

    AccountDesk(SessionTable& sessions, AccountStore& store, const PasswordHasher& hasher,
                HashWorkers& workers, bool createAccountAtLogOn, LoggedOn loggedOn)
        : sessions_(sessions),
          store_(store),
          hasher_(hasher),
          workers_(workers),
          createAccountAtLogOn_(createAccountAtLogOn),
          loggedOn_(std::move(loggedOn)) {}

    void SignUp(ClientId id, std::string_view credentials, std::string_view email);
    void LogOn(ClientId id, std::string_view credentials);

  private:
    void CheckPassword(ClientId id, const Account& account, std::string_view password);
    void CreateAndLogOn(ClientId id, const std::string& name, std::string_view password);
    void Admit(ClientId id, const std::string& name);
    // Hashes the password on a worker, then runs store on the event loop with the hash (empty
    // when hashing failed), unless the client has gone meanwhile.
    void HashThen(ClientId id, std::string_view password,
                  std::function<void(const std::string& hash)> store);

    SessionTable& sessions_;
    AccountStore& store_;
    const PasswordHasher& hasher_;
    HashWorkers& workers_;
    bool createAccountAtLogOn_;
    LoggedOn loggedOn_;
};
