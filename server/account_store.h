#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/sqlite_database.h"

struct Account {
    std::int64_t id = 0;
    std::string name;  // as signed up; looked up ignoring letter case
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

// Accounts, buddy relations, complaints and bans in one SQLite file. The schema is created on
// first start and versioned with PRAGMA user_version; every change commits at once. Every
// method throws std::runtime_error when the database fails (full disk, lock held too long).
// Not thread-safe: the store thread is its one user once the server runs.
class AccountStore {
  public:
    static constexpr int kSchemaVersion = 2;

    // Throws when the file cannot be opened or has a newer schema.
    explicit AccountStore(const std::string& path);

    std::optional<Account> Find(std::string_view name);
    // False when the name is taken (letter case ignored).
    bool Create(std::string_view name, std::string_view passwordHash, std::string_view email);
    void Ban(std::int64_t accountId);

    void AddBuddy(std::int64_t ownerId, std::int64_t buddyId);
    void RemoveBuddy(std::int64_t ownerId, std::int64_t buddyId);
    std::vector<std::string> BuddyNamesOf(std::int64_t ownerId);

    // Stores the complaint in place of the complainer's earlier one against the same accused;
    // returns how many distinct users have complained about the accused.
    int File(const Complaint& complaint);

  private:
    std::int64_t SchemaVersion();
    void Migrate();

    SqliteDatabase database_;
};
