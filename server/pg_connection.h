#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

struct pg_conn;
struct pg_result;

// One value sent with a statement: text, or bytes sent as they are (for bytea columns, which
// hold client text that need not be valid UTF-8).
struct PgValue {
    std::string value;
    bool binary = false;

    static PgValue Text(std::string_view text) { return {std::string(text), false}; }
    static PgValue Bytes(std::string_view bytes) { return {std::string(bytes), true}; }
    static PgValue Number(std::int64_t number) { return {std::to_string(number), false}; }
    static PgValue Flag(bool flag) { return {flag ? "t" : "f", false}; }
};

// The rows of one statement, every column as text.
class PgResult {
  public:
    explicit PgResult(pg_result* result);
    ~PgResult();
    PgResult(PgResult&& other) noexcept;
    PgResult(const PgResult&) = delete;
    PgResult& operator=(const PgResult&) = delete;
    PgResult& operator=(PgResult&&) = delete;

    int rows() const;
    // The rows a statement changed (INSERT, UPDATE, DELETE).
    std::int64_t changed() const;
    std::string Text(int row, int column) const;
    std::int64_t Number(int row, int column) const;
    bool Flag(int row, int column) const;

  private:
    friend class PgConnection;
    pg_result* result_;
};

// One connection to PostgreSQL through libpq. Values are bound as parameters, never spliced
// into SQL text. Every failure throws std::runtime_error with PostgreSQL's message.
class PgConnection {
  public:
    // Connects (a libpq URI or keyword string) with short network time-outs; throws when the
    // server cannot be reached.
    explicit PgConnection(const std::string& url);
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // Runs one statement with positional values ($1 first).
    PgResult Execute(std::string_view sql, std::initializer_list<PgValue> values = {});
    // Runs several statements separated by semicolons, without values.
    void ExecuteScript(std::string_view sql);
    // False once the connection to the server is lost.
    bool open() const;
    // Reads what the server sent meanwhile, without waiting: false when it has closed the
    // connection (a restart, pg_terminate_backend), so that no request is sent to it.
    bool StillOpen();
    // True when no transaction is open (nor left aborted).
    bool idle() const;

  private:
    [[noreturn]] void Fail(std::string_view what) const;

    pg_conn* connection_ = nullptr;
};

// The connection settings of url, the password (if any) shown as "****", for the log.
std::string WithoutPassword(const std::string& url);
