#include "server/sqlite_account_store.h"

#include <chrono>
#include <stdexcept>

namespace {

constexpr std::string_view kSchemaVersion1 = R"sql(
CREATE TABLE accounts (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL UNIQUE COLLATE NOCASE,
    password_hash TEXT NOT NULL,
    email TEXT NOT NULL,
    banned INTEGER NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL
);
CREATE TABLE buddies (
    owner_id INTEGER NOT NULL REFERENCES accounts(id),
    buddy_id INTEGER NOT NULL REFERENCES accounts(id),
    PRIMARY KEY (owner_id, buddy_id)
);
CREATE TABLE complaints (
    id INTEGER PRIMARY KEY,
    complainer_id INTEGER NOT NULL REFERENCES accounts(id),
    accused_id INTEGER NOT NULL REFERENCES accounts(id),
    nudism INTEGER NOT NULL,
    profoundnity INTEGER NOT NULL,
    text TEXT NOT NULL,
    filed_at INTEGER NOT NULL
);
CREATE INDEX complaints_by_accused ON complaints (accused_id, complainer_id);
PRAGMA user_version = 1;
)sql";

// One complaint per complainer and accused: the latest one replaces the earlier ones.
constexpr std::string_view kSchemaVersion2 = R"sql(
DELETE FROM complaints WHERE id NOT IN
    (SELECT MAX(id) FROM complaints GROUP BY accused_id, complainer_id);
DROP INDEX complaints_by_accused;
CREATE UNIQUE INDEX complaints_by_accused ON complaints (accused_id, complainer_id);
PRAGMA user_version = 2;
)sql";

std::int64_t SecondsNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

SqliteAccountStore::SqliteAccountStore(const std::string& path) : database_(path) {
    // In WAL mode NORMAL syncs at checkpoints, not at every commit: a power cut may lose the
    // last commits but never corrupts the file, and a log-on that creates an account no
    // longer waits for the disk.
    database_.Execute("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;");
    // SQLite keeps this setting per connection and not in the file, so each store turns it on; by
    // default the REFERENCES clauses are not enforced.
    database_.Execute("PRAGMA foreign_keys = ON;");
    Migrate();
}

std::int64_t SqliteAccountStore::SchemaVersion() {
    auto version = database_.Prepare("PRAGMA user_version");
    version.Step();
    return version.NumberColumn(0);
}

// Steps run in order from the version found: a new file, at 0, takes both, and a file at 1 only
// the second. Each step sets user_version inside its own transaction, so one that is cut short
// leaves the old version and runs again at the next opening. A newer schema is refused before any
// step runs.
void SqliteAccountStore::Migrate() {
    const auto current = SchemaVersion();
    if (current > kSchemaVersion) {
        throw NewerSchemaError("the database has schema version " + std::to_string(current) +
                               ", newer than this server's " + std::to_string(kSchemaVersion));
    }
    if (current < 1) {
        database_.Execute("BEGIN; " + std::string(kSchemaVersion1) + " COMMIT;");
    }
    if (current < 2) {
        database_.Execute("BEGIN; " + std::string(kSchemaVersion2) + " COMMIT;");
    }
}

// The name column collates NOCASE, so "ANN" finds "Ann", and the account carries the stored
// spelling.
std::optional<Account> SqliteAccountStore::Find(std::string_view name) {
    auto query =
        database_.Prepare("SELECT id, name, password_hash, banned FROM accounts WHERE name = ?");
    query.Bind(1, name);
    if (!query.Step()) {
        return std::nullopt;
    }
    return Account{query.NumberColumn(0), query.TextColumn(1), query.TextColumn(2),
                   query.NumberColumn(3) != 0};
}

// Relies on the UNIQUE name rather than on a lookup first: a name already taken, in whatever ASCII
// case, inserts no row, so changes() is 0 and the result is false.
bool SqliteAccountStore::Create(std::string_view name, std::string_view passwordHash,
                                std::string_view email) {
    auto insert = database_.Prepare(
        "INSERT INTO accounts (name, password_hash, email, created_at) VALUES (?, ?, ?, ?) "
        "ON CONFLICT (name) DO NOTHING");
    insert.Bind(1, name).Bind(2, passwordHash).Bind(3, email).Bind(4, SecondsNow());
    insert.Step();
    return database_.changes() == 1;
}

void SqliteAccountStore::Ban(std::int64_t accountId) {
    auto update = database_.Prepare("UPDATE accounts SET banned = 1 WHERE id = ?");
    update.Bind(1, accountId).Step();
}

// A pair that is already there is left as it is. The conflict clause covers only uniqueness: an id
// without an account still breaks the foreign key.
void SqliteAccountStore::AddBuddy(std::int64_t ownerId, std::int64_t buddyId) {
    auto insert = database_.Prepare(
        "INSERT INTO buddies (owner_id, buddy_id) VALUES (?, ?) ON CONFLICT DO NOTHING");
    insert.Bind(1, ownerId).Bind(2, buddyId).Step();
}

void SqliteAccountStore::RemoveBuddy(std::int64_t ownerId, std::int64_t buddyId) {
    auto remove = database_.Prepare("DELETE FROM buddies WHERE owner_id = ? AND buddy_id = ?");
    remove.Bind(1, ownerId).Bind(2, buddyId).Step();
}

std::vector<std::string> SqliteAccountStore::BuddyNamesOf(std::int64_t ownerId) {
    auto query = database_.Prepare(
        "SELECT accounts.name FROM buddies JOIN accounts ON accounts.id = buddies.buddy_id "
        "WHERE buddies.owner_id = ? ORDER BY accounts.name");
    query.Bind(1, ownerId);
    std::vector<std::string> names;
    while (query.Step()) {
        names.push_back(query.TextColumn(0));
    }
    return names;
}

// Returns how many different users have complained about the accused, this one included. If A
// files twice and B once, A's second complaint replaces the first and the result is 2. The
// conflict target needs the unique index that schema version 2 creates.
int SqliteAccountStore::File(const Complaint& complaint) {
    auto insert = database_.Prepare(
        "INSERT INTO complaints (complainer_id, accused_id, nudism, profoundnity, text, "
        "filed_at) VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (accused_id, complainer_id) DO UPDATE "
        "SET nudism = excluded.nudism, profoundnity = excluded.profoundnity, "
        "text = excluded.text, filed_at = excluded.filed_at");
    insert.Bind(1, complaint.complainerId)
        .Bind(2, complaint.accusedId)
        .Bind(3, std::int64_t{complaint.nudism})
        .Bind(4, std::int64_t{complaint.profoundnity})
        .Bind(5, complaint.text)
        .Bind(6, SecondsNow())
        .Step();
    auto count = database_.Prepare(
        "SELECT COUNT(DISTINCT complainer_id) FROM complaints WHERE accused_id = ?");
    count.Bind(1, complaint.accusedId).Step();
    return static_cast<int>(count.NumberColumn(0));
}

StoreConnections OpenSqliteStore(const std::string& path) {
    StoreConnections connections;
    // Opened first, so that it has done the migration by the time the reader opens the same file.
    connections.writers.push_back(std::make_unique<SqliteAccountStore>(path));
    // Each connection to ":memory:" gets a database of its own, so a reader there would see none
    // of the writer's data; the list of readers stays empty instead.
    if (path != ":memory:") {
        connections.readers.push_back(std::make_unique<SqliteAccountStore>(path));
    }
    return connections;
}
