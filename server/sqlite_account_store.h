#pragma once

#include <string>

#include "server/account_store.h"
#include "server/sqlite_database.h"

// The store in one SQLite file, on one machine. The schema is created on first start and
// versioned with PRAGMA user_version.
class SqliteAccountStore : public AccountStore {
  public:
    static constexpr int kSchemaVersion = 2;

    // Throws when the file cannot be opened, and NewerSchemaError when it has a newer schema.
    explicit SqliteAccountStore(const std::string& path);

    std::optional<Account> Find(std::string_view name) override;
    std::vector<std::string> BuddyNamesOf(std::int64_t ownerId) override;

    bool Create(std::string_view name, std::string_view passwordHash,
                std::string_view email) override;
    void Ban(std::int64_t accountId) override;
    void AddBuddy(std::int64_t ownerId, std::int64_t buddyId) override;
    void RemoveBuddy(std::int64_t ownerId, std::int64_t buddyId) override;
    int File(const Complaint& complaint) override;

  private:
    std::int64_t SchemaVersion();
    void Migrate();

    SqliteDatabase database_;
};

// A writer and a reader on the file: in WAL mode the reader is never held up by a write,
// not even by one that waits for a lock another process holds. An in-memory database (":memory:")
// exists only in its one connection, so it has no reader of its own.
StoreConnections OpenSqliteStore(const std::string& path);
