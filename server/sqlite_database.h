#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

// A prepared statement; values are bound by position (1 first), never spliced into SQL text.
class SqliteStatement {
  public:
    SqliteStatement(sqlite3* database, std::string_view sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    SqliteStatement& Bind(int position, std::string_view text);
    SqliteStatement& Bind(int position, std::int64_t number);
    // True while a row is ready; false once the statement is done. Throws on errors.
    bool Step();
    std::string TextColumn(int column) const;
    std::int64_t NumberColumn(int column) const;

  private:
    sqlite3* database_;
    sqlite3_stmt* statement_ = nullptr;
};

// One open database file; every failure throws std::runtime_error with SQLite's message.
class SqliteDatabase {
  public:
    enum class Access { kReadWrite, kReadOnly };

    // Read-write creates the file when it is missing.
    explicit SqliteDatabase(const std::string& path, Access access = Access::kReadWrite);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    void Execute(std::string_view sql);
    SqliteStatement Prepare(std::string_view sql) { return SqliteStatement(database_, sql); }
    std::int64_t changes() const;

  private:
    sqlite3* database_ = nullptr;
};
