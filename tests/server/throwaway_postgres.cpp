/*
 * Runs a private PostgreSQL server through initdb and pg_ctl, and queries it through libpq. The
 * first successful Start creates the cluster; later starts reuse its data and port, so a test can
 * stop or kill the server and bring it back with its data. The running_ flag, set by Start, Stop
 * and Kill, tells the destructor whether there is a server to stop. Url needs a running server, as
 * it opens a PgSession to find or create the database.
 */
#include "throwaway_postgres.h"

#include <libpq-fe.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QThread>
#include <csignal>
#include <cstdio>

namespace {

// Port 0 lets the system choose; the probe closes on return, which frees the port for PostgreSQL.
quint16 FreeLoopbackPort() {
    QTcpServer probe;
    probe.listen(QHostAddress("127.0.0.1"), 0);
    return probe.serverPort();
}

QString Binary(const char* name) {
    return QString(POSTGRES_BIN_DIR) + "/" + name;
}

}  // namespace

ThrowawayPostgres::ThrowawayPostgres() {
    // The folder was made by root, so initdb, run as postgres, could not write into it without
    // this.
    if (geteuid() == 0) {
        QProcess::execute("chown", {"postgres", folder_.path()});
    }
}

ThrowawayPostgres::~ThrowawayPostgres() {
    if (running_) {
        // Immediate mode skips the orderly shutdown: the data goes away with folder_, which is
        // destroyed after this body.
        RunAsOwner(Binary("pg_ctl"), {"-D", folder_.filePath("data"), "-m", "immediate", "stop"});
    }
}

ThrowawayPostgres& ThrowawayPostgres::Shared() {
    static ThrowawayPostgres postgres;
    return postgres;
}

bool ThrowawayPostgres::RunAsOwner(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    if (geteuid() == 0) {
        process.start("runuser", QStringList{"-u", "postgres", "--", program} + arguments);
    } else {
        process.start(program, arguments);
    }
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

bool ThrowawayPostgres::Start() {
    const QString data = folder_.filePath("data");
    // After a failed initdb the flag stays false, so the next Start tries again.
    if (!initialised_) {
        initialised_ = RunAsOwner(Binary("initdb"), {"-D", data, "-A", "trust", "-U", "tovrin",
                                                     "-E", "UTF8", "--locale=C", "--no-sync"});
        port_ = FreeLoopbackPort();
    }
    const QString settings = QString(
                                 "-c listen_addresses=127.0.0.1 -c port=%1 "
                                 "-c unix_socket_directories=%2 -c max_connections=200")
                                 .arg(port_)
                                 .arg(folder_.path());
    running_ =
        initialised_ && RunAsOwner(Binary("pg_ctl"), {"-D", data, "-o", settings, "-l",
                                                      folder_.filePath("log"), "-w", "start"});
    return running_;
}

bool ThrowawayPostgres::Stop() {
    running_ =
        !RunAsOwner(Binary("pg_ctl"), {"-D", folder_.filePath("data"), "-m", "fast", "stop"});
    return !running_;
}

bool ThrowawayPostgres::Kill() {
    QFile pidFile(folder_.filePath("data/postmaster.pid"));
    if (!pidFile.open(QIODevice::ReadOnly)) {
        return false;
    }
    const pid_t postmaster = pid_t(pidFile.readLine().trimmed().toLong());
    // An unreadable line gives 0, and kill with 0 or a negative number would signal a group of
    // processes, not one.
    if (postmaster <= 0 || ::kill(postmaster, SIGKILL) != 0) {
        return false;
    }
    running_ = false;
    return true;
}

bool ThrowawayPostgres::Restart() {
    // Start comes before the pause, so a first success does not sleep; 100 failures add 20 seconds
    // of pauses.
    for (int attempt = 0; attempt < 100 && !Start(); ++attempt) {
        QThread::msleep(200);
    }
    return running_;
}

// CREATE DATABASE needs a session on an existing database, hence "postgres", which initdb makes.
// The name must be a plain lower-case identifier: unquoted, it is folded to lower case, while the
// lookup compares it exactly.
std::string ThrowawayPostgres::Url(const std::string& database) {
    const std::string server = "postgresql://tovrin@127.0.0.1:" + std::to_string(port_) + "/";
    PgSession maintenance(server + "postgres");
    if (maintenance.Value("SELECT 1 FROM pg_database WHERE datname = '" + database + "'").empty()) {
        maintenance.Run("CREATE DATABASE " + database);
    }
    return server + database;
}

PgSession::PgSession(const std::string& url) : connection_(PQconnectdb(url.c_str())) {}

PgSession::~PgSession() {
    PQfinish(connection_);
}

bool PgSession::connected() const {
    return PQstatus(connection_) == CONNECTION_OK;
}

bool PgSession::Run(const std::string& sql) {
    PGresult* result = PQexec(connection_, sql.c_str());
    const auto status = PQresultStatus(result);
    PQclear(result);
    const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    if (!ok) {
        // The message belongs to the connection, so it is still there after PQclear.
        std::fputs(PQerrorMessage(connection_), stderr);
    }
    return ok;
}

std::string PgSession::Value(const std::string& sql) {
    const auto rows = Rows(sql);
    return rows.empty() || rows.front().empty() ? std::string() : rows.front().front();
}

// A failed query gives no rows, just like an empty result, and a NULL column becomes an empty
// string.
std::vector<std::vector<std::string>> PgSession::Rows(const std::string& sql) {
    PGresult* result = PQexec(connection_, sql.c_str());
    std::vector<std::vector<std::string>> rows;
    if (PQresultStatus(result) == PGRES_TUPLES_OK) {
        for (int row = 0; row < PQntuples(result); ++row) {
            auto& columns = rows.emplace_back();
            for (int column = 0; column < PQnfields(result); ++column) {
                columns.emplace_back(PQgetvalue(result, row, column));
            }
        }
    }
    PQclear(result);
    return rows;
}
