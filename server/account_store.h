#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct Account {
    std::int64_t id = 0;
    std::string name;  // as signed up; looked up ignoring the case of ASCII letters
    std::string passwordHash;
    bool banned = false;
};

struct Complaint {
    std::int64_t complainerId = 0;
    std::int64_t accusedId = 0;
    bool nudism = false;
    bool profoundnity = false;
    std::string text;
};

// How long a request waits for a lock another session holds, and at most for its turn behind
// other writes, before it fails.
inline constexpr std::chrono::milliseconds kStoreLockTimeout{2000};

// What a log-on needs: reads only, so they can run beside a write that waits for a lock.
class AccountReads {
  public:
    virtual ~AccountReads() = default;

    virtual std::optional<Account> Find(std::string_view name) = 0;
    virtual std::vector<std::string> BuddyNamesOf(std::int64_t ownerId) = 0;
};

// Accounts, buddy relations, complaints and bans, through one connection to the database.
// Every change commits before the method returns. Every method throws std::runtime_error when
// the database fails (full disk, lock held too long, server gone). Not thread-safe: each
// store thread has a connection of its own.
class AccountStore : public AccountReads {
  public:
    // False when the name is taken (letter case ignored).
    virtual bool Create(std::string_view name, std::string_view passwordHash,
                        std::string_view email) = 0;
    virtual void Ban(std::int64_t accountId) = 0;

    virtual void AddBuddy(std::int64_t ownerId, std::int64_t buddyId) = 0;
    virtual void RemoveBuddy(std::int64_t ownerId, std::int64_t buddyId) = 0;

    // Stores the complaint in place of the complainer's earlier one against the same accused;
    // returns how many distinct users have complained about the accused.
    virtual int File(const Complaint& complaint) = 0;
};

// The connections the store threads work through: writes go to one of the writers, reads to
// one of the readers (to a writer when there is none, as for an in-memory database).
struct StoreConnections {
    std::vector<std::unique_ptr<AccountStore>> writers;
    std::vector<std::unique_ptr<AccountStore>> readers;
};

// The database is newer than this program; it is left untouched.
class NewerSchemaError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};
