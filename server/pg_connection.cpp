/*
 * Turns libpq's C calls into C++ objects that free what they own and throw on failure. A statement
 * goes out through Execute or ExecuteScript, its result passes at once to a PgResult, and only
 * then is the status checked, so a failed result is freed too when Fail throws. Columns arrive as
 * text and are converted when they are read. Fail takes its message from the connection, so it has
 * to run before another libpq call replaces that message.
 */
#include "server/pg_connection.h"

#include <libpq-fe.h>

#include <stdexcept>
#include <vector>

namespace {
// Added before the caller's settings, so that a setting in the URL wins. A server that stops
// answering (network cut, machine gone) is given up within seconds, not TCP's minutes.
constexpr const char* kDefaultKeywords[] = {"connect_timeout",     "keepalives_idle",
                                            "keepalives_interval", "keepalives_count",
                                            "tcp_user_timeout",    "application_name"};
// Paired with kDefaultKeywords by position, so an entry added to one needs its partner at the same
// place in the other.
constexpr const char* kDefaultValues[] = {"3", "5", "2", "2", "5000", "tovrin"};
constexpr std::size_t kDefaults = std::size(kDefaultKeywords);

bool Succeeded(const PGresult* result) {
    const auto status = PQresultStatus(result);
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

// libpq's messages run over several lines; the log keeps each event on one.
std::string OnOneLine(const std::string& text) {
    // A run of breaks and tabs adds at most one space, and none at the start or end: "a\n\tb\n"
    // becomes "a b".
    std::string line;
    for (const char c : text) {
        if (c != '\n' && c != '\t') {
            line += c;
        } else if (!line.empty() && line.back() != ' ') {
            line += ' ';
        }
    }
    while (!line.empty() && line.back() == ' ') {
        line.pop_back();
    }
    return line;
}
}  // namespace

PgResult::PgResult(pg_result* result) : result_(result) {}

// A moved-from result holds null, which PQclear ignores.
PgResult::~PgResult() {
    PQclear(result_);
}

PgResult::PgResult(PgResult&& other) noexcept : result_(other.result_) {
    other.result_ = nullptr;
}

int PgResult::rows() const {
    return PQntuples(result_);
}

// PQcmdTuples gives an empty string for a command that counts no rows, such as CREATE TABLE;
// std::stoll would throw on it, so it is taken as 0.
std::int64_t PgResult::changed() const {
    const char* count = PQcmdTuples(result_);
    return *count ? std::stoll(count) : 0;
}

// A NULL column reads as an empty string here, just like empty text, and makes Number throw.
std::string PgResult::Text(int row, int column) const {
    return std::string(PQgetvalue(result_, row, column), PQgetlength(result_, row, column));
}

std::int64_t PgResult::Number(int row, int column) const {
    return std::stoll(Text(row, column));
}

bool PgResult::Flag(int row, int column) const {
    return Text(row, column) == "t";
}

PgConnection::PgConnection(const std::string& url) {
    const char* keywords[kDefaults + 2];
    const char* values[kDefaults + 2];
    for (std::size_t i = 0; i < kDefaults; ++i) {
        keywords[i] = kDefaultKeywords[i];
        values[i] = kDefaultValues[i];
    }
    // With the last argument of PQconnectdbParams set to 1, a dbname holding a URI or keyword
    // string is expanded in place, and its settings replace those listed before it. So it has to
    // follow the defaults.
    keywords[kDefaults] = "dbname";
    values[kDefaults] = url.c_str();
    keywords[kDefaults + 1] = nullptr;
    values[kDefaults + 1] = nullptr;
    connection_ = PQconnectdbParams(keywords, values, 1);
    if (PQstatus(connection_) != CONNECTION_OK) {
        const std::string message =
            connection_ ? OnOneLine(PQerrorMessage(connection_)) : "out of memory";
        // The destructor does not run when a constructor throws, so the connection is freed here,
        // after its message has been copied.
        PQfinish(connection_);
        throw std::runtime_error("cannot connect to PostgreSQL: " + message);
    }
}

PgConnection::~PgConnection() {
    PQfinish(connection_);
}

PgResult PgConnection::Execute(std::string_view sql, std::initializer_list<PgValue> values) {
    std::vector<const char*> texts;
    std::vector<int> lengths;
    std::vector<int> formats;
    for (const PgValue& value : values) {
        texts.push_back(value.value.data());
        lengths.push_back(static_cast<int>(value.value.size()));
        formats.push_back(value.binary ? 1 : 0);
    }
    // The pointers in texts refer to the caller's values, which outlive the call. With no
    // parameter types given the server infers them, and the final 0 asks for text columns.
    PgResult result(PQexecParams(connection_, std::string(sql).c_str(),
                                 static_cast<int>(values.size()), nullptr, texts.data(),
                                 lengths.data(), formats.data(), 0));
    if (!Succeeded(result.result_)) {
        Fail("statement failed");
    }
    return result;
}

// PQexec stops at the first statement that fails and returns only the last result. Without an
// explicit BEGIN the whole script is one transaction.
void PgConnection::ExecuteScript(std::string_view sql) {
    PgResult result(PQexec(connection_, std::string(sql).c_str()));
    if (!Succeeded(result.result_)) {
        Fail("statement failed");
    }
}

// Asks libpq, not the server: a connection closed by the other side still counts as open until a
// read or write meets the close.
bool PgConnection::open() const {
    return PQstatus(connection_) == CONNECTION_OK;
}

bool PgConnection::StillOpen() {
    // A server that ends a session sends its reason, then closes: the first read takes the
    // reason, the second meets the close.
    for (int read = 0; read < 2; ++read) {
        if (PQconsumeInput(connection_) != 1) {
            return false;
        }
    }
    return open();
}

// Also false on a broken connection, whose transaction status is unknown.
bool PgConnection::idle() const {
    return PQtransactionStatus(connection_) == PQTRANS_IDLE;
}

void PgConnection::Fail(std::string_view what) const {
    throw std::runtime_error(std::string(what) + ": " + OnOneLine(PQerrorMessage(connection_)));
}

std::string WithoutPassword(const std::string& url) {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(url.c_str(), &error);
    if (!options) {
        PQfreemem(error);
        return "(unreadable connection settings)";
    }
    std::string shown;
    // The array ends with a null keyword, and settings that have no value are left out.
    for (const PQconninfoOption* option = options; option->keyword; ++option) {
        if (!option->val || !*option->val) {
            continue;
        }
        const std::string keyword = option->keyword;
        shown += (shown.empty() ? "" : " ") + keyword + "=" +
                 (keyword == "password" ? std::string("****") : std::string(option->val));
    }
    PQconninfoFree(options);
    return shown;
}
