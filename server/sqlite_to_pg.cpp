#include "server/sqlite_to_pg.h"

#include <array>
#include <cstdio>
#include <stdexcept>
#include <string_view>

#include "server/pg_connection.h"
#include "server/pg_schema.h"
#include "server/server_log.h"
#include "server/sqlite_account_store.h"
#include "server/sqlite_database.h"

namespace {

constexpr std::array<std::string_view, 3> kTables = {"accounts", "buddies", "complaints"};

std::int64_t SqliteRows(SqliteDatabase& source, std::string_view table) {
    auto count = source.Prepare("SELECT COUNT(*) FROM " + std::string(table));
    count.Step();
    return count.NumberColumn(0);
}

std::int64_t PgRows(PgConnection& target, std::string_view table) {
    return target.Execute("SELECT COUNT(*) FROM " + std::string(table)).Number(0, 0);
}

void RequireCurrentSchema(SqliteDatabase& source) {
    auto version = source.Prepare("PRAGMA user_version");
    version.Step();
    if (version.NumberColumn(0) != SqliteAccountStore::kSchemaVersion) {
        throw std::runtime_error("the SQLite database has schema version " +
                                 std::to_string(version.NumberColumn(0)) + ", not " +
                                 std::to_string(SqliteAccountStore::kSchemaVersion) +
                                 ": start this tovrin on it once to bring it up to date");
    }
}

void CopyAccounts(SqliteDatabase& source, PgConnection& target) {
    auto rows = source.Prepare(
        "SELECT id, name, password_hash, email, banned, created_at FROM accounts ORDER BY id");
    while (rows.Step()) {
        target.Execute(
            "INSERT INTO accounts (id, name, password_hash, email, banned, created_at) "
            "VALUES ($1, $2, $3, $4, $5, $6)",
            {PgValue::Number(rows.NumberColumn(0)), PgValue::Text(rows.TextColumn(1)),
             PgValue::Text(rows.TextColumn(2)), PgValue::Bytes(rows.TextColumn(3)),
             PgValue::Flag(rows.NumberColumn(4) != 0), PgValue::Number(rows.NumberColumn(5))});
    }
}

void CopyBuddies(SqliteDatabase& source, PgConnection& target) {
    auto rows = source.Prepare("SELECT owner_id, buddy_id FROM buddies");
    while (rows.Step()) {
        target.Execute(
            "INSERT INTO buddies (owner_id, buddy_id) VALUES ($1, $2)",
            {PgValue::Number(rows.NumberColumn(0)), PgValue::Number(rows.NumberColumn(1))});
    }
}

void CopyComplaints(SqliteDatabase& source, PgConnection& target) {
    auto rows = source.Prepare(
        "SELECT id, complainer_id, accused_id, nudism, profoundnity, text, filed_at "
        "FROM complaints ORDER BY id");
    while (rows.Step()) {
        target.Execute(
            "INSERT INTO complaints (id, complainer_id, accused_id, nudism, profoundnity, text, "
            "filed_at) VALUES ($1, $2, $3, $4, $5, $6, $7)",
            {PgValue::Number(rows.NumberColumn(0)), PgValue::Number(rows.NumberColumn(1)),
             PgValue::Number(rows.NumberColumn(2)), PgValue::Flag(rows.NumberColumn(3) != 0),
             PgValue::Flag(rows.NumberColumn(4) != 0), PgValue::Bytes(rows.TextColumn(5)),
             PgValue::Number(rows.NumberColumn(6))});
    }
}

// New rows get ids after the copied ones.
void MoveIdsPastCopied(PgConnection& target) {
    for (const std::string table : {"accounts", "complaints"}) {
        target.Execute("SELECT setval(pg_get_serial_sequence('" + table +
                       "', 'id'), COALESCE(MAX(id), 0) + 1, false) FROM " + table);
    }
}

void Migrate(SqliteDatabase& source, PgConnection& target) {
    RequireCurrentSchema(source);
    source.Execute("BEGIN");  // one snapshot of the source for the copy and the counts
    target.ExecuteScript("BEGIN");
    BringPgSchemaUpToDate(target);
    target.ExecuteScript("LOCK TABLE accounts, buddies, complaints IN EXCLUSIVE MODE");
    for (const auto table : kTables) {
        if (PgRows(target, table) != 0) {
            throw std::runtime_error("the PostgreSQL database is not empty: its " +
                                     std::string(table) + " table has rows");
        }
    }
    CopyAccounts(source, target);
    CopyBuddies(source, target);
    CopyComplaints(source, target);
    MoveIdsPastCopied(target);
    for (const auto table : kTables) {
        const auto copied = PgRows(target, table);
        if (copied != SqliteRows(source, table)) {
            throw std::runtime_error(std::string(table) + ": " + std::to_string(copied) +
                                     " rows copied of " +
                                     std::to_string(SqliteRows(source, table)));
        }
    }
    target.ExecuteScript("COMMIT");
    for (const auto table : kTables) {
        std::printf("%s: %lld rows\n", std::string(table).c_str(),
                    static_cast<long long>(PgRows(target, table)));
    }
}

}  // namespace

int MigrateSqliteToPg(const std::string& sqlitePath, const std::string& url) {
    try {
        SqliteDatabase source(sqlitePath, SqliteDatabase::Access::kReadOnly);
        LogEvent("migrating " + sqlitePath + " to PostgreSQL " + WithoutPassword(url));
        PgConnection target(url);
        Migrate(source, target);
        LogEvent("migration done");
        return 0;
    } catch (const std::exception& error) {
        LogEvent(std::string("migration failed, nothing copied: ") + error.what());
        return 1;
    }
}
