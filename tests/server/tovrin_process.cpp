#include "tovrin_process.h"

#include "throwaway_postgres.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QtGlobal>

namespace {
// How often a wait for the log reads it again.
constexpr int kLogPollMs = 10;

// TOVRIN_THREADS sets the server's --threads, so the same tests run its one-thread and its
// threaded connection loops; unset, it is 1.
QString ThreadCount() {
    const QString threads = qEnvironmentVariable("TOVRIN_THREADS");
    return threads.isEmpty() ? QStringLiteral("1") : threads;
}

std::string DatabaseNameFor(const QString& path) {
    return "t_" + QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Md5)
                      .toHex()
                      .left(16)
                      .toStdString();
}

// The server takes the last value given for an option.
QString ListenAddressIn(const QStringList& extraArguments) {
    const qsizetype at = extraArguments.lastIndexOf(QStringLiteral("--listen"));
    return at >= 0 && at + 1 < extraArguments.size() ? extraArguments.at(at + 1)
                                                     : QStringLiteral("127.0.0.1");
}
}  // namespace

bool TovrinProcess::OnPostgres() {
    return qgetenv("TOVRIN_TEST_BACKEND") == "postgres";
}

TovrinProcess::TovrinProcess(const QStringList& extraArguments, const QString& databasePath,
                             Backend backend)
    : databasePath_(databasePath.isEmpty() ? folder_.filePath("tovrin.sqlite") : databasePath),
      listenAddress_(ListenAddressIn(extraArguments)) {
    arguments_ << "--listen"
               << "127.0.0.1"
               << "--port"
               << "0";
    if (OnPostgres() && backend == Backend::kFromEnvironment) {
        auto& postgres = ThrowawayPostgres::Shared();
        if (!postgres.running()) {
            postgres.Start();
        }
        databaseUrl_ = postgres.Url(DatabaseNameFor(databasePath_));
        arguments_ << "--database-url" << QString::fromStdString(databaseUrl_);
    } else {
        arguments_ << "--database" << databasePath_;
    }
    arguments_ << "--password-hash-cost"
               << "minimal"
               << "--threads" << ThreadCount() << extraArguments;
    // A file, not a pipe: a pipe the test does not read meanwhile would fill, and the server
    // would stall in its next write to the log.
    process_.setStandardErrorFile(folder_.filePath("tovrin.log"));
}

TovrinProcess::~TovrinProcess() {
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

bool TovrinProcess::Start(int timeoutMs) {
    // OVALO_TOVRIN runs another build of the server, such as the installed one.
    process_.start(qEnvironmentVariable("OVALO_TOVRIN", TOVRIN_EXECUTABLE), arguments_);
    if (!process_.waitForStarted(timeoutMs)) {
        return false;
    }
    const QRegularExpression listening("listening on " +
                                       QRegularExpression::escape(listenAddress_) + ":(\\d+)");
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        const auto match = listening.match(QString::fromUtf8(log()));
        if (match.hasMatch()) {
            port_ = match.captured(1).toUShort();
            return true;
        }
        if (process_.state() == QProcess::NotRunning) {
            return false;
        }
        process_.waitForFinished(kLogPollMs);
    }
    return false;
}

int TovrinProcess::Stop(int signal, int timeoutMs) {
    ::kill(pid_t(process_.processId()), signal);
    if (!process_.waitForFinished(timeoutMs)) {
        return -1;
    }
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

void TovrinProcess::Signal(int signal) {
    ::kill(pid_t(process_.processId()), signal);
}

QByteArray TovrinProcess::log() {
    QFile file(folder_.filePath("tovrin.log"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool TovrinProcess::WaitForLog(const QByteArray& text, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!log().contains(text)) {
        if (deadline.hasExpired() || process_.state() == QProcess::NotRunning) {
            return false;
        }
        process_.waitForFinished(kLogPollMs);
    }
    return true;
}
