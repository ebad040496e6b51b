#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "server/account_store.h"
#include "server/pg_connection.h"

// Counts the times a connection found PostgreSQL gone, so that the other connections, which
// have lost theirs too, connect anew before their next request instead of failing it.
struct PgOutages {
    std::atomic<std::uint64_t> seen{0};
};

// The store in PostgreSQL, through one connection that is opened again when it was lost.
// Commits are synchronous (synchronous_commit on), and a statement waits at most
// kStoreLockTimeout for a lock. A read that finds the connection lost is tried once more on a
// new one; a write is not, since it may have committed.
class PgAccountStore : public AccountStore {
  public:
    // Connects at once; throws when PostgreSQL cannot be reached.
    PgAccountStore(std::string url, std::shared_ptr<PgOutages> outages);

    std::optional<Account> Find(std::string_view name) override;
    std::vector<std::string> BuddyNamesOf(std::int64_t ownerId) override;

    bool Create(std::string_view name, std::string_view passwordHash,
                std::string_view email) override;
    void Ban(std::int64_t accountId) override;
    void AddBuddy(std::int64_t ownerId, std::int64_t buddyId) override;
    void RemoveBuddy(std::int64_t ownerId, std::int64_t buddyId) override;
    int File(const Complaint& complaint) override;

  private:
    PgConnection& Connection();
    void Connect();
    template <typename Work>
    auto Use(bool isRead, Work work);

    std::string url_;
    std::shared_ptr<PgOutages> outages_;
    std::uint64_t outagesSeen_ = 0;
    std::unique_ptr<PgConnection> connection_;
};

// Connections for the store threads (a few writers, fewer readers), after the schema has been
// created or migrated. Throws when PostgreSQL cannot be reached, and NewerSchemaError.
StoreConnections OpenPgStore(const std::string& url);
