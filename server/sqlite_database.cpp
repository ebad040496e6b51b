#include "server/sqlite_database.h"

#include <sqlite3.h>

#include <stdexcept>

#include "server/account_store.h"

namespace {
[[noreturn]] void Fail(sqlite3* database, std::string_view what) {
    throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(database));
}
}  // namespace

SqliteStatement::SqliteStatement(sqlite3* database, std::string_view sql) : database_(database) {
    if (sqlite3_prepare_v2(database_, sql.data(), static_cast<int>(sql.size()), &statement_,
                           nullptr) != SQLITE_OK) {
        Fail(database_, "cannot prepare a statement");
    }
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(statement_);
}

SqliteStatement& SqliteStatement::Bind(int position, std::string_view text) {
    if (sqlite3_bind_text(statement_, position, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT) != SQLITE_OK) {
        Fail(database_, "cannot bind a value");
    }
    return *this;
}

SqliteStatement& SqliteStatement::Bind(int position, std::int64_t number) {
    if (sqlite3_bind_int64(statement_, position, number) != SQLITE_OK) {
        Fail(database_, "cannot bind a value");
    }
    return *this;
}

bool SqliteStatement::Step() {
    const int result = sqlite3_step(statement_);
    if (result == SQLITE_ROW) {
        return true;
    }
    if (result == SQLITE_DONE) {
        return false;
    }
    Fail(database_, "statement failed");
}

std::string SqliteStatement::TextColumn(int column) const {
    const auto* text = sqlite3_column_text(statement_, column);
    const int size = sqlite3_column_bytes(statement_, column);
    return text ? std::string(reinterpret_cast<const char*>(text), size) : std::string();
}

std::int64_t SqliteStatement::NumberColumn(int column) const {
    return sqlite3_column_int64(statement_, column);
}

SqliteDatabase::SqliteDatabase(const std::string& path, Access access) {
    const int flags = access == Access::kReadOnly ? SQLITE_OPEN_READONLY
                                                  : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    if (sqlite3_open_v2(path.c_str(), &database_, flags, nullptr) != SQLITE_OK) {
        const std::string message = "cannot open database " + path + ": " +
                                    (database_ ? sqlite3_errmsg(database_) : "out of memory");
        sqlite3_close(database_);
        throw std::runtime_error(message);
    }
    sqlite3_busy_timeout(database_, static_cast<int>(kStoreLockTimeout.count()));
}

SqliteDatabase::~SqliteDatabase() {
    sqlite3_close(database_);
}

void SqliteDatabase::Execute(std::string_view sql) {
    char* error = nullptr;
    if (sqlite3_exec(database_, std::string(sql).c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error("database statement failed: " + message);
    }
}

std::int64_t SqliteDatabase::changes() const {
    return sqlite3_changes64(database_);
}
