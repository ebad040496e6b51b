/*
 * Keeps accounts, buddies and complaints in PostgreSQL. Each store owns one connection, and its
 * operations run through Use, which replaces a lost connection and decides whether the work may be
 * repeated. The stores opened together share an outage counter: when one loses its connection, the
 * others reconnect before their next work. OpenPgStore brings the schema up to date before it
 * opens any of them.
 */
#include "server/pg_account_store.h"

#include <chrono>

#include "server/pg_schema.h"

namespace {

constexpr std::size_t kWriters = 8;
constexpr std::size_t kReaders = 4;

std::int64_t SecondsNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

PgAccountStore::PgAccountStore(std::string url, std::shared_ptr<PgOutages> outages)
    : url_(std::move(url)), outages_(std::move(outages)) {
    Connect();
}

void PgAccountStore::Connect() {
    // Dropped first, so that a failed attempt leaves no connection, which Use takes as a reason to
    // give up.
    connection_.reset();
    // Read before connecting: an outage counted during the attempt then makes the next use connect
    // again.
    outagesSeen_ = outages_->seen.load();
    auto connection = std::make_unique<PgConnection>(url_);
    // With synchronous_commit on, a commit returns only once it is on disk. The lock timeout,
    // which PostgreSQL reads as milliseconds, bounds the wait for a row lock in File.
    connection->ExecuteScript("SET synchronous_commit = on; SET lock_timeout = " +
                              std::to_string(kStoreLockTimeout.count()));
    // Stored only after the settings are applied, so no work runs on a connection without them.
    connection_ = std::move(connection);
}

PgConnection& PgAccountStore::Connection() {
    // A connection that is not idle is replaced too, so new work does not start inside a
    // transaction left unfinished.
    if (!connection_ || !connection_->idle() || !connection_->StillOpen() ||
        outagesSeen_ != outages_->seen.load()) {
        Connect();
    }
    return *connection_;
}

// Runs the work once, and a second time only if it is a read whose connection was lost. The work
// must therefore bear being run again when isRead is true.
template <typename Work>
auto PgAccountStore::Use(bool isRead, Work work) {
    try {
        return work(Connection());
    } catch (const std::exception&) {
        // No connection means connecting failed, and an open one means the statement itself
        // failed; trying again at once is for neither.
        if (!connection_ || connection_->open()) {
            throw;
        }
        // Also makes this store's own count out of date, so the second call to Connection below
        // connects anew.
        ++outages_->seen;
        // A write may have been committed before the connection broke, so the caller gets the
        // error instead of a possible second write.
        if (!isRead) {
            throw;
        }
    }
    return work(Connection());
}

std::optional<Account> PgAccountStore::Find(std::string_view name) {
    return Use(true, [name](PgConnection& connection) -> std::optional<Account> {
        const auto found = connection.Execute(
            "SELECT id, name, password_hash, banned FROM accounts "
            "WHERE fold_name(name) = fold_name($1)",
            {PgValue::Text(name)});
        if (found.rows() == 0) {
            return std::nullopt;
        }
        // Columns are read by position, so the order in the SELECT must match this line.
        return Account{found.Number(0, 0), found.Text(0, 1), found.Text(0, 2), found.Flag(0, 3)};
    });
}

std::vector<std::string> PgAccountStore::BuddyNamesOf(std::int64_t ownerId) {
    return Use(true, [ownerId](PgConnection& connection) {
        // The "C" collation sorts by bytes, so the order does not depend on the database's locale.
        const auto found = connection.Execute(
            "SELECT accounts.name FROM buddies JOIN accounts ON accounts.id = buddies.buddy_id "
            "WHERE buddies.owner_id = $1 ORDER BY fold_name(accounts.name) COLLATE \"C\"",
            {PgValue::Number(ownerId)});
        std::vector<std::string> names;
        for (int row = 0; row < found.rows(); ++row) {
            names.push_back(found.Text(row, 0));
        }
        return names;
    });
}

bool PgAccountStore::Create(std::string_view name, std::string_view passwordHash,
                            std::string_view email) {
    return Use(false, [&](PgConnection& connection) {
        // A conflict with an existing account inserts no row and raises no error: the count is
        // then 0 and the result false.
        return connection
                   .Execute(
                       "INSERT INTO accounts (name, password_hash, email, created_at) "
                       "VALUES ($1, $2, $3, $4) ON CONFLICT DO NOTHING",
                       {PgValue::Text(name), PgValue::Text(passwordHash), PgValue::Bytes(email),
                        PgValue::Number(SecondsNow())})
                   .changed() == 1;
    });
}

void PgAccountStore::Ban(std::int64_t accountId) {
    Use(false, [accountId](PgConnection& connection) {
        connection.Execute("UPDATE accounts SET banned = true WHERE id = $1",
                           {PgValue::Number(accountId)});
    });
}

void PgAccountStore::AddBuddy(std::int64_t ownerId, std::int64_t buddyId) {
    // Adding a pair that is already there changes nothing.
    Use(false, [=](PgConnection& connection) {
        connection.Execute(
            "INSERT INTO buddies (owner_id, buddy_id) VALUES ($1, $2) ON CONFLICT DO NOTHING",
            {PgValue::Number(ownerId), PgValue::Number(buddyId)});
    });
}

void PgAccountStore::RemoveBuddy(std::int64_t ownerId, std::int64_t buddyId) {
    Use(false, [=](PgConnection& connection) {
        connection.Execute("DELETE FROM buddies WHERE owner_id = $1 AND buddy_id = $2",
                           {PgValue::Number(ownerId), PgValue::Number(buddyId)});
    });
}

// The accused's row is locked while the complaint is stored and counted, so that complaints
// filed at once through several connections each count the others (and the third bans).
int PgAccountStore::File(const Complaint& complaint) {
    return Use(false, [&complaint](PgConnection& connection) {
        const PgValue accused = PgValue::Number(complaint.accusedId);
        // Outside the try block, since a failed BEGIN leaves nothing to roll back.
        connection.ExecuteScript("BEGIN");
        try {
            // If one complaint is stored and two more arrive together, the first to get the lock
            // counts 2; the other waits for its commit and counts 3.
            connection.Execute("SELECT 1 FROM accounts WHERE id = $1 FOR UPDATE", {accused});
            // A second complaint from the same user replaces the first, so it does not raise the
            // count.
            connection.Execute(
                "INSERT INTO complaints (complainer_id, accused_id, nudism, profoundnity, text, "
                "filed_at) VALUES ($1, $2, $3, $4, $5, $6) "
                "ON CONFLICT (accused_id, complainer_id) DO UPDATE "
                "SET nudism = excluded.nudism, profoundnity = excluded.profoundnity, "
                "text = excluded.text, filed_at = excluded.filed_at",
                {PgValue::Number(complaint.complainerId), accused, PgValue::Flag(complaint.nudism),
                 PgValue::Flag(complaint.profoundnity), PgValue::Bytes(complaint.text),
                 PgValue::Number(SecondsNow())});
            const auto complainers = connection.Execute(
                "SELECT COUNT(DISTINCT complainer_id) FROM complaints WHERE accused_id = $1",
                {accused});
            // The count is returned only once the commit has succeeded, so a caller never acts on
            // a complaint that was not stored.
            connection.ExecuteScript("COMMIT");
            return static_cast<int>(complainers.Number(0, 0));
        } catch (const std::exception&) {
            // On a lost connection no ROLLBACK can be sent; the server drops the unfinished
            // transaction itself.
            if (connection.open()) {
                connection.ExecuteScript("ROLLBACK");
            }
            throw;
        }
    });
}

StoreConnections OpenPgStore(const std::string& url) {
    {
        // One transaction holds all schema changes, so a failure midway leaves the old schema. The
        // block ends this connection's life before the stores open theirs.
        PgConnection schema(url);
        schema.ExecuteScript("BEGIN");
        BringPgSchemaUpToDate(schema);
        schema.ExecuteScript("COMMIT");
    }
    // Readers and writers share this one counter, so a loss noticed by any store reaches all
    // twelve.
    auto outages = std::make_shared<PgOutages>();
    StoreConnections connections;
    for (std::size_t i = 0; i < kWriters; ++i) {
        connections.writers.push_back(std::make_unique<PgAccountStore>(url, outages));
    }
    for (std::size_t i = 0; i < kReaders; ++i) {
        connections.readers.push_back(std::make_unique<PgAccountStore>(url, outages));
    }
    return connections;
}
