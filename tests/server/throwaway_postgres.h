#pragma once

#include <QString>
#include <QTemporaryDir>
#include <string>
#include <vector>

struct pg_conn;

// A PostgreSQL cluster of its own in a temporary folder, listening on 127.0.0.1 and a free
// port, with trust log-on for the user "tovrin". PostgreSQL refuses to run as root, so as
// root it runs as the system user "postgres".
class ThrowawayPostgres {
  public:
    ThrowawayPostgres();
    ~ThrowawayPostgres();
    ThrowawayPostgres(const ThrowawayPostgres&) = delete;
    ThrowawayPostgres& operator=(const ThrowawayPostgres&) = delete;

    // The one cluster of this test process, made at first use.
    static ThrowawayPostgres& Shared();

    bool Start();
    // A fast shutdown: sessions are ended, committed data stays.
    bool Stop();
    // A crash: the server process is killed (SIGKILL) and its sessions end as they notice.
    bool Kill();
    // Start, tried again for a while: after a crash the old sessions, their shared memory and
    // the port may linger a moment.
    bool Restart();
    bool running() const { return running_; }

    // A URL for the database, which is created when missing.
    std::string Url(const std::string& database);
    quint16 port() const { return port_; }

  private:
    bool RunAsOwner(const QString& program, const QStringList& arguments);

    QTemporaryDir folder_;
    quint16 port_ = 0;
    bool initialised_ = false;
    bool running_ = false;
};

// A connection of the test's own, for checks and for locks held from outside tovrin.
class PgSession {
  public:
    explicit PgSession(const std::string& url);
    ~PgSession();
    PgSession(const PgSession&) = delete;
    PgSession& operator=(const PgSession&) = delete;

    bool connected() const;
    // Runs the statements; false (and the error on stderr) when they fail.
    bool Run(const std::string& sql);
    // The first column of the first row, or "" when there is none.
    std::string Value(const std::string& sql);
    // Every row, each column as text.
    std::vector<std::vector<std::string>> Rows(const std::string& sql);

  private:
    pg_conn* connection_ = nullptr;
};
