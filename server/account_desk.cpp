#include "server/account_desk.h"

#include <memory>

#include "protocol/message_codes.h"
#include "protocol/server_message.h"
#include "server/account_name_rules.h"
#include "server/server_log.h"

namespace {
constexpr std::string_view kSignUpRefused = "391";
}  // namespace

void AccountDesk::SignUp(ClientId id, std::string_view credentials, std::string_view email) {
    std::string name;
    std::string password;
    if (!SplitAtFirst(credentials, ":", name, password) || !IsAcceptableName(name) ||
        store_.Find(name)) {
        LogEvent("sign-up refused for " + Printable(name));
        sessions_.Send(id, kSignUpRefused);
        return;
    }
    HashThen(id, password, [this, id, name, email = std::string(email)](const std::string& hash) {
        const bool created = !hash.empty() && store_.Create(name, hash, email);
        LogEvent((created ? "account created: " : "sign-up refused for ") + Printable(name));
        sessions_.Send(id, created ? codes::kSignUpAccepted : kSignUpRefused);
    });
}

void AccountDesk::LogOn(ClientId id, std::string_view credentials) {
    std::string name;
    std::string password;
    const bool hasColon = SplitAtFirst(credentials, ":", name, password);
    const auto account = hasColon && IsAcceptableName(name) ? store_.Find(name) : std::nullopt;
    if (account) {
        CheckPassword(id, *account, password);
    } else if (hasColon && createAccountAtLogOn_ && IsAcceptableName(name)) {
        CreateAndLogOn(id, name, password);
    } else {
        LogEvent("log-on refused for unknown " + Printable(name) + " from " +
                 sessions_.Find(id)->link->peerAddress());
        sessions_.Send(id, codes::kLogOnFailed);
    }
}

void AccountDesk::CheckPassword(ClientId id, const Account& account, std::string_view password) {
    auto matches = std::make_shared<bool>(false);
    ChatSession* session = sessions_.Find(id);
    session->link->PauseInput();
    workers_.Run([this, matches, hash = account.passwordHash,
                  password = std::string(password)] { *matches = hasher_.Verify(hash, password); },
                 [this, matches, id, name = account.name] {
                     ChatSession* session = sessions_.Find(id);
                     if (!session) {
                         return;
                     }
                     session->link->ResumeInput();
                     if (!*matches) {
                         LogEvent("log-on refused, wrong password for " + Printable(name) +
                                  " from " + session->link->peerAddress());
                         session->link->Send(codes::kLogOnFailed);
                         return;
                     }
                     Admit(id, name);
                 });
}

void AccountDesk::CreateAndLogOn(ClientId id, const std::string& name, std::string_view password) {
    HashThen(id, password, [this, id, name](const std::string& hash) {
        if (hash.empty() || !store_.Create(name, hash, "")) {
            sessions_.Send(id, codes::kLogOnFailed);
            return;
        }
        LogEvent("account created at first log-on: " + Printable(name));
        Admit(id, name);
    });
}

void AccountDesk::Admit(ClientId id, const std::string& name) {
    const auto account = store_.Find(name);
    ChatSession* session = sessions_.Find(id);
    if (!account) {
        session->link->Send(codes::kLogOnFailed);
        return;
    }
    if (account->banned) {
        LogEvent("log-on of banned " + Printable(name) + " from " + session->link->peerAddress());
        session->link->Send(codes::kBanned);
        session->link->Close();
        return;
    }
    loggedOn_(id, *account);
}

void AccountDesk::HashThen(ClientId id, std::string_view password,
                           std::function<void(const std::string& hash)> store) {
    auto hash = std::make_shared<std::string>();
    sessions_.Find(id)->link->PauseInput();
    workers_.Run(
        [this, hash, password = std::string(password)] {
            try {
                *hash = hasher_.Hash(password);
            } catch (const std::exception& error) {
                LogEvent(error.what());
            }
        },
        [this, hash, id, store = std::move(store)] {
            ChatSession* session = sessions_.Find(id);
            if (!session) {
                return;
            }
            session->link->ResumeInput();
            store(*hash);
        });
}
