#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <csignal>
#include <string>

// The real server as a child process on 127.0.0.1 (or the address of a --listen among the extra
// arguments) and a port the system chooses, with its database in a temporary folder (or a given
// file, to restart on the same data). When the environment's TOVRIN_TEST_BACKEND is "postgres", the
// database is instead one of the test's throwaway PostgreSQL, named after that file.
class TovrinProcess {
  public:
    static bool OnPostgres();

    enum class Backend { kFromEnvironment, kSqlite };

    explicit TovrinProcess(const QStringList& extraArguments = {}, const QString& databasePath = {},
                           Backend backend = Backend::kFromEnvironment);
    ~TovrinProcess();

    // False when the server did not report a listening port within the time.
    bool Start(int timeoutMs = 10000);
    // Sends the signal, then waits; returns the exit code, or -1 when it did not end in time.
    int Stop(int signal = SIGTERM, int timeoutMs = 10000);
    // Sends the signal and returns at once, as for SIGSTOP and SIGCONT.
    void Signal(int signal);

    quint16 port() const { return port_; }
    qint64 pid() const { return process_.processId(); }
    const QString& databasePath() const { return databasePath_; }
    // The PostgreSQL database's URL, empty on SQLite.
    const std::string& databaseUrl() const { return databaseUrl_; }
    // Everything the server wrote to stderr so far (kept in a file, read anew each time).
    QByteArray log();
    // True once the log holds the text, false when it did not come within the time.
    bool WaitForLog(const QByteArray& text, int timeoutMs = 10000);

  private:
    QTemporaryDir folder_;
    QString databasePath_;
    std::string databaseUrl_;
    QString listenAddress_;
    QStringList arguments_;
    QProcess process_;
    quint16 port_ = 0;
};
