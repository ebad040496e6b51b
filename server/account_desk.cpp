/*
 * Each request runs as a chain of callbacks. LogOn asks the throttle, looks the name up in the
 * store, has CheckPassword or CreateAndLogOn do the hash, and ends in Admit, which hands the
 * account to loggedOn_; SignUp only hashes and creates. The steps pass on the client's id and
 * copies of the strings, because the session may be gone before the next one runs. Hashes go
 * through Hashed, which takes and gives back the place at the gate. Bad names and passwords are
 * counted in the throttle by Refuse, while failures of the store or the hashing are answered
 * without being counted.
 */
#include "server/account_desk.h"

#include <asio/steady_timer.hpp>
#include <memory>

#include "protocol/message_codes.h"
#include "protocol/server_message.h"
#include "server/account_name_rules.h"
#include "server/server_log.h"

namespace {
constexpr std::string_view kSignUpRefused = "391";
constexpr auto kBlockedRefusalDelay = std::chrono::seconds(1);

struct LogOnRecord {
    std::optional<Account> account;
    std::vector<std::string> buddies;
};
}  // namespace

void AccountDesk::SignUp(ClientId id, std::string_view credentials, std::string_view email) {
    std::string name;
    std::string password;
    if (!SplitAtFirst(credentials, ":", name, password) || !IsAcceptableName(name)) {
        LogEvent("sign-up refused for " + Printable(name));
        sessions_.Send(id, kSignUpRefused);
        return;
    }
    // The email is copied into a string because the view may no longer be valid when the hash is
    // ready.
    HashThen(id, password, [this, id, name, email = std::string(email)](const std::string& hash) {
        if (hash.empty()) {
            sessions_.Send(id, kSignUpRefused);
            return;
        }
        store_.Run(
            id, "create the account " + Printable(name),
            [name, hash, email](AccountStore& store) { return store.Create(name, hash, email); },
            [name](ChatSession& session, std::optional<bool> created) {
                // No result from the store counts as a refusal, just like a name already taken.
                const bool accepted = created.value_or(false);
                LogEvent((accepted ? "account created: " : "sign-up refused for ") +
                         Printable(name));
                session.link->Send(accepted ? codes::kSignUpAccepted : kSignUpRefused);
            });
    });
}

void AccountDesk::LogOn(ClientId id, std::string_view credentials) {
    const std::string& address = sessions_.Find(id)->link->peerAddress();
    // Asked before the credentials are even split, so a blocked address costs neither a store read
    // nor a hash.
    if (throttle_.IsBlocked(address, LogOnThrottle::Clock::now())) {
        RefuseLater(id);
        return;
    }
    std::string name;
    std::string password;
    if (!SplitAtFirst(credentials, ":", name, password) || !IsAcceptableName(name)) {
        Refuse(id, "log-on refused for unknown " + Printable(name) + " from " + address);
        return;
    }
    store_.Run(
        id, "look up " + Printable(name), [name](AccountReads& store) { return store.Find(name); },
        [this, id, name, password](ChatSession& session,
                                   std::optional<std::optional<Account>> found) {
            // The outer optional is empty when the store gave no answer, the inner one when no
            // account has the name. Only the second may create an account or count as a failed
            // log-on.
            if (!found) {
                session.link->Send(codes::kLogOnFailed);
            } else if (*found) {
                CheckPassword(id, **found, password);
            } else if (createAccountAtLogOn_) {
                CreateAndLogOn(id, name, password);
            } else {
                Refuse(id, "log-on refused for unknown " + Printable(name) + " from " +
                               session.link->peerAddress());
            }
        });
}

// The worker writes the verdict into a shared optional and the event loop reads it afterwards. It
// has three states: right, wrong, and empty when no check took place.
void AccountDesk::CheckPassword(ClientId id, const Account& account, const std::string& password) {
    auto matches = std::make_shared<std::optional<bool>>();
    Hashed(
        id,
        [&hasher = hasher_, matches, hash = account.passwordHash, password] {
            *matches = hasher.Verify(hash, password);
        },
        [this, matches, id, name = account.name] {
            // An unchecked password is not a wrong one, so this answer bypasses Refuse and leaves
            // the throttle alone.
            if (!matches->has_value()) {
                sessions_.Send(id, codes::kLogOnFailed);
                return;
            }
            if (!**matches) {
                Refuse(id, "log-on refused, wrong password for " + Printable(name) + " from " +
                               sessions_.Find(id)->link->peerAddress());
                return;
            }
            Admit(id, name);
        });
}

// Reached when the lookup found no account and the desk may create one. The new account has an
// empty email.
void AccountDesk::CreateAndLogOn(ClientId id, const std::string& name,
                                 const std::string& password) {
    HashThen(id, password, [this, id, name](const std::string& hash) {
        if (hash.empty()) {
            sessions_.Send(id, codes::kLogOnFailed);
            return;
        }
        store_.Run(
            id, "create the account " + Printable(name),
            [name, hash](AccountStore& store) { return store.Create(name, hash, ""); },
            [this, id, name](ChatSession& session, std::optional<bool> created) {
                // Create can still return false here: two connections may log on with the same new
                // name, and both lookups can finish before either account exists.
                if (!created.value_or(false)) {
                    session.link->Send(codes::kLogOnFailed);
                    return;
                }
                LogEvent("account created at first log-on: " + Printable(name));
                Admit(id, name);
            });
    });
}

// Called once the password has matched or the account has just been created. It reads the account
// afresh, so a ban stored since the first lookup still takes effect, and a new account gets its
// id.
void AccountDesk::Admit(ClientId id, const std::string& name) {
    store_.Run(
        id, "load the account " + Printable(name),
        [name](AccountReads& store) {
            // The buddies are read only if the account is found, since the query needs its id.
            LogOnRecord record{store.Find(name), {}};
            if (record.account) {
                record.buddies = store.BuddyNamesOf(record.account->id);
            }
            return record;
        },
        [this, id](ChatSession& session, std::optional<LogOnRecord> record) {
            if (!record || !record->account) {
                session.link->Send(codes::kLogOnFailed);
                return;
            }
            const Account& account = *record->account;
            // Checked after the password, so only someone who knows it learns of the ban.
            if (account.banned) {
                LogEvent("log-on of banned " + Printable(account.name) + " from " +
                         session.link->peerAddress());
                session.link->Send(codes::kBanned);
                session.link->Close();
                return;
            }
            loggedOn_(id, account, std::move(record->buddies));
        });
}

// The session must still exist; callers run it directly from the request or from a callback that
// has found the session.
void AccountDesk::Refuse(ClientId id, const std::string& why) {
    LogEvent(why);
    ChatSession* session = sessions_.Find(id);
    const std::string& address = session->link->peerAddress();
    if (throttle_.RecordFailure(address, LogOnThrottle::Clock::now())) {
        LogEvent("too many failed log-ons from " + address + ": refused for a minute");
    }
    session->link->Send(codes::kLogOnFailed);
}

void AccountDesk::RefuseLater(ClientId id) {
    AnswerLater(id, [this, id] { sessions_.Send(id, codes::kLogOnFailed); });
}

void AccountDesk::AnswerLater(ClientId id, std::function<void()> answer) {
    // Holding the input keeps the client from queuing further attempts that would be handled
    // during the delay.
    sessions_.Find(id)->link->PauseInput();
    auto delay = std::make_shared<asio::steady_timer>(loop_, kBlockedRefusalDelay);
    // The handler holds the timer's shared pointer: without it the timer would be destroyed on
    // return and its wait cancelled at once. A client that left during the delay gets no answer.
    delay->async_wait([this, id, delay, answer = std::move(answer)](const std::error_code&) {
        if (ChatSession* session = sessions_.Find(id)) {
            answer();
            session->link->ResumeInput();
        }
    });
}

void AccountDesk::HashThen(ClientId id, const std::string& password,
                           std::function<void(const std::string& hash)> then) {
    auto hash = std::make_shared<std::string>();
    Hashed(
        id,
        [&hasher = hasher_, hash, password] {
            // An exception must not leave the worker's task; it is logged and the hash stays
            // empty, which the callers take as failure.
            try {
                *hash = hasher.Hash(password);
            } catch (const std::exception& error) {
                LogEvent(error.what());
            }
        },
        [hash, then = std::move(then)] { then(*hash); });
}

void AccountDesk::Hashed(ClientId id, std::function<void()> work, std::function<void()> done) {
    ChatSession* session = sessions_.Find(id);
    const std::string address = session->link->peerAddress();
    // A refused place still leads to done, with nothing filled in: HashThen then passes an empty
    // hash and CheckPassword finds no verdict, so both answer with a refusal.
    if (!gate_.HasPlace(address)) {
        LogEvent("no place for a password check from " + address + ": refused unchecked");
        AnswerLater(id, std::move(done));
        return;
    }
    session->link->PauseInput();
    // The flag is copied out of the session so that it can be read after the session has been
    // removed.
    auto gone = session->disconnected;
    gate_.Enter(address, [this, id, address, gone, work = std::move(work), done = std::move(done)] {
        // The client may have left while waiting for its turn. The place must be given back here,
        // as no worker will run to do it.
        if (*gone) {
            gate_.Leave(address);
            return;
        }
        workers_.Run(
            [gone, work] {
                // Asked again on the worker, since the task may have waited in its queue; this
                // saves a costly hash for nobody.
                if (!*gone) {
                    work();
                }
            },
            [this, id, address, done] {
                // Comes before the session lookup, so the place is freed even when the client has
                // gone.
                gate_.Leave(address);
                ChatSession* session = sessions_.Find(id);
                if (!session) {
                    return;
                }
                done();
                session->link->ResumeInput();
            });
    });
}
