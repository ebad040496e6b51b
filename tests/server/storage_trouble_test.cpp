#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <QFileInfo>
#include <algorithm>

#include "server_fixture.h"

namespace {

// Holds the database's write lock from this process, as an operator's shell or a backup would.
class ForeignWriteLock {
  public:
    explicit ForeignWriteLock(const QString& databasePath) {
        sqlite3_open(databasePath.toUtf8().constData(), &database_);
        locked_ =
            sqlite3_exec(database_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~ForeignWriteLock() { Release(); }
    bool locked() const { return locked_; }
    void Release() {
        if (database_) {
            sqlite3_exec(database_, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(database_);
            database_ = nullptr;
        }
    }

  private:
    sqlite3* database_ = nullptr;
    bool locked_ = false;
};

// The server's files may not grow past the given size, as on a full disk; 0 lifts the limit.
bool LimitFileSize(qint64 pid, rlim_t bytes) {
    const rlimit limit{bytes == 0 ? RLIM_INFINITY : bytes, RLIM_INFINITY};
    return prlimit(pid_t(pid), RLIMIT_FSIZE, &limit, nullptr) == 0;
}

qint64 LargestDatabaseFile(const QString& databasePath) {
    return std::max(QFileInfo(databasePath).size(), QFileInfo(databasePath + "-wal").size());
}

std::string SignUpAnswer(quint16 port, const std::string& name) {
    ChatTestClient client(port);
    client.Send("1002#@&#" + name + ":pw#@&#" + name + "@example.org");
    return client.Next();
}

}  // namespace

TEST_F(TovrinTest, AFailedWriteRefusesOnlyThatRequestAndWritesWorkOnceThereIsSpace) {
    if (!OnSqlite()) {
        GTEST_SKIP()
            << "fills the SQLite file's disk; PostgreSQL's outages are in store_backends_test";
    }
    auto ann = LoggedOn("ann");
    auto bob = LoggedOn("bob");
    SeatInRoom(*ann, *bob, "bob", "Lounge");
    ASSERT_TRUE(LimitFileSize(server_->pid(), LargestDatabaseFile(server_->databasePath())));

    EXPECT_EQ(SignUpAnswer(server_->port(), "cid"), "391");
    ann->Send("10#@&#bob");
    ann->Send("1001#@&#nudism#@&##@&#BOB");
    ann->Send("18#@&#still talking");
    EXPECT_EQ(bob->Next(), "113#@&#ann#@&#still talking");

    ASSERT_TRUE(LimitFileSize(server_->pid(), 0));
    EXPECT_EQ(SignUpAnswer(server_->port(), "cid"), "390");
    ann->Send("10#@&#bob");
    EXPECT_EQ(bob->Next(), "100#@&#ann");
    ASSERT_EQ(server_->Stop(), 0);
    for (const char* failed : {"cannot create the account cid", "cannot add the buddy bob",
                               "cannot file a complaint against BOB"}) {
        EXPECT_TRUE(server_->log().contains(failed)) << failed;
    }
}

TEST_F(TovrinTest, AWriteWaitingForALockHeldElsewhereHoldsUpNoOneElse) {
    if (!OnSqlite()) {
        GTEST_SKIP() << "locks the SQLite file; PostgreSQL's locks are in store_backends_test";
    }
    auto ann = LoggedOn("ann");
    auto bob = LoggedOn("bob");
    SeatInRoom(*ann, *bob, "bob", "Lounge");
    ForeignWriteLock lock(server_->databasePath());
    ASSERT_TRUE(lock.locked());

    ChatTestClient signingUp(server_->port());
    signingUp.Send("1002#@&#cid:pw#@&#cid@example.org");
    ann->Send("10#@&#bob");
    bob->Send("18#@&#anyone?");
    EXPECT_EQ(bob->Next(), "113#@&#bob#@&#anyone?");
    EXPECT_EQ(signingUp.Next(1), "<none>");
    EXPECT_EQ(signingUp.Next(), "391");

    lock.Release();
    EXPECT_EQ(SignUpAnswer(server_->port(), "cid"), "390");
    EXPECT_EQ(Connect()->LogOn("cid", "pw").back(), "001#@&#Lounge");
    ASSERT_EQ(server_->Stop(), 0);
}

TEST_F(TovrinTest, AnAnsweredSignUpSurvivesAKill) {
    QTemporaryDir keep;
    const QString kept = keep.filePath("kept.sqlite");
    server_ = std::make_unique<TovrinProcess>(QStringList{}, kept);
    ASSERT_TRUE(server_->Start());
    ASSERT_EQ(SignUpAnswer(server_->port(), "ann"), "390");
    server_->Stop(SIGKILL);

    server_ = std::make_unique<TovrinProcess>(QStringList{}, kept);
    ASSERT_TRUE(server_->Start());
    EXPECT_EQ(Connect()->LogOn("ann", "pw").back(), "001");
}
