// The store's behaviour where its two back ends differ underneath: foreign locks, kills,
// PostgreSQL going away, start-up refusals and the move from SQLite to PostgreSQL.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <set>

#include "server/pg_connection.h"
#include "server_fixture.h"
#include "throwaway_postgres.h"

namespace {

// Holds the store's write lock from outside tovrin, as an operator's shell or a backup
// would: SQLite's write lock on the file, or a lock on PostgreSQL's accounts table that lets
// reads through.
class ForeignLock {
  public:
    explicit ForeignLock(const TovrinProcess& server) {
        if (TovrinProcess::OnPostgres()) {
            postgres_ = std::make_unique<PgSession>(server.databaseUrl());
            locked_ = postgres_->Run("BEGIN; LOCK TABLE accounts IN EXCLUSIVE MODE");
        } else {
            sqlite3_open(server.databasePath().toUtf8().constData(), &sqlite_);
            locked_ = sqlite3_exec(sqlite_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == 0;
        }
    }
    ~ForeignLock() {
        if (postgres_) {
            postgres_->Run("ROLLBACK");
        }
        sqlite3_close(sqlite_);
    }
    bool locked() const { return locked_; }

  private:
    std::unique_ptr<PgSession> postgres_;
    sqlite3* sqlite_ = nullptr;
    bool locked_ = false;
};

struct Finished {
    int status = -1;
    QByteArray output;
    QByteArray log;
};

Finished RunTovrin(const QStringList& arguments) {
    QProcess process;
    process.start(TOVRIN_EXECUTABLE, arguments);
    process.waitForFinished(60000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

std::string Count(const std::string& url, const std::string& table) {
    return PgSession(url).Value("SELECT COUNT(*) FROM " + table);
}

}  // namespace

TEST_F(TovrinTest, ALogOnIsAnsweredWhileASignUpWaitsForAForeignLock) {
    ASSERT_TRUE(SignUp(server_->port(), "ann", "pw-ann"));
    {
        ForeignLock lock(*server_);
        ASSERT_TRUE(lock.locked());
        // More waiting sign-ups than the store has connections for writing.
        const auto signingUp = SendSignUps(10, "127.0.2.");
        QThread::msleep(300);

        QElapsedTimer answered;
        answered.start();
        EXPECT_EQ(Connect()->LogOn("ann", "pw-ann").back(), "001");
        EXPECT_LT(answered.elapsed(), 1000);
        EXPECT_EQ(signingUp.front()->Next(), "391");
        QThread::msleep(std::max(0, 3000 - int(answered.elapsed())));
    }
    EXPECT_TRUE(SignUp(server_->port(), "cid", "pw"));
}

TEST_F(TovrinTest, NoWriteWaitsLongerThanTheTimeOutForItsTurnBehindStuckWrites) {
    ForeignLock lock(*server_);
    ASSERT_TRUE(lock.locked());
    // More sign-ups than twice the store's writers, and a lock that outlasts three time-outs
    // of 2 s: one that has waited its time-out for a writer fails at once, so every answer
    // comes within two time-outs.
    QElapsedTimer sent;
    sent.start();
    const auto signingUp = SendSignUps(20, "127.0.2.");
    for (const auto& client : signingUp) {
        EXPECT_EQ(client->Next(), "391");
    }
    EXPECT_LT(sent.elapsed(), 5000);
    QThread::msleep(std::max(0, 6000 - int(sent.elapsed())));
}

TEST_F(TovrinTest, EveryAnsweredSignUpSurvivesAKillAmongTwoHundred) {
    QTemporaryDir keep;
    const QString kept = keep.filePath("kept.sqlite");
    server_ = std::make_unique<TovrinProcess>(QStringList{}, kept);
    ASSERT_TRUE(server_->Start());
    constexpr int kSignUps = 200;
    const auto clients = SendSignUps(kSignUps, "127.0.1.");
    std::set<int> answered;
    for (int i = 0; i < kSignUps && answered.size() < kSignUps / 20; ++i) {
        if (clients[i]->Next() == "390") {
            answered.insert(i);
        }
    }
    server_->Stop(SIGKILL);
    for (int i = 0; i < kSignUps; ++i) {
        if (!answered.contains(i) && clients[i]->Next(100) == "390") {
            answered.insert(i);
        }
    }

    server_ = std::make_unique<TovrinProcess>(QStringList{}, kept);
    ASSERT_TRUE(server_->Start());
    for (const int i : answered) {
        EXPECT_EQ(Connect()->LogOn("user" + std::to_string(i), "pw"),
                  std::vector<std::string>{"001"})
            << i;
    }
}

// PostgreSQL killed under tovrin, which keeps running: every sign-up is answered during the
// outage, what was answered as created is there once PostgreSQL is back, and tovrin serves
// again as soon as its connections have been made anew.
TEST_F(TovrinTest, EveryAnsweredSignUpSurvivesAKillOfPostgresAmongTwoHundred) {
    if (OnSqlite()) {
        GTEST_SKIP() << "kills PostgreSQL";
    }
    // Hashes at the production cost, so that the sign-ups reach the store over seconds and
    // the kill comes while they do.
    StartServer({"--password-hash-cost", "interactive"});
    constexpr int kSignUps = 200;
    const auto clients = SendSignUps(kSignUps, "127.0.1.");
    std::set<int> answered;
    std::set<int> created;
    // Reads the answers that come before the deadline, until enough of them (or of those that
    // say "390") have come.
    const auto collect = [&](int withinMs, const std::set<int>& counted, std::size_t enough) {
        const QDeadlineTimer deadline(withinMs);
        for (int i = 0; i < kSignUps && counted.size() < enough; ++i) {
            if (answered.contains(i)) {
                continue;
            }
            const std::string answer =
                clients[i]->Next(int(std::max<qint64>(1, deadline.remainingTime())));
            if (answer != "<none>") {
                answered.insert(i);
            }
            if (answer == "390") {
                created.insert(i);
            }
        }
    };
    collect(60000, created, kSignUps / 20);
    ASSERT_EQ(created.size(), std::size_t(kSignUps / 20));
    auto& postgres = ThrowawayPostgres::Shared();
    ASSERT_TRUE(postgres.Kill());
    // A long outage: every sign-up still waiting is answered (refused) meanwhile.
    collect(120000, answered, kSignUps);
    EXPECT_EQ(answered.size(), std::size_t(kSignUps));
    ASSERT_TRUE(postgres.Restart());

    std::string names;
    for (const int i : created) {
        names += (names.empty() ? "'user" : ",'user") + std::to_string(i) + "'";
    }
    PgSession check(server_->databaseUrl());
    EXPECT_EQ(check.Value("SELECT COUNT(*) FROM accounts WHERE name IN (" + names + ")"),
              std::to_string(created.size()));
    // Log-ons fail while tovrin's connections are being made anew, and work once they are.
    const auto logsOn = [this](const std::string& name, const QString& from) {
        for (const QDeadlineTimer deadline(30000); !deadline.hasExpired(); QThread::msleep(200)) {
            const auto greeting = Connect(from)->LogOn(name, "pw");
            if (!greeting.empty() && greeting.back().rfind("001", 0) == 0) {
                return true;
            }
        }
        return false;
    };
    for (const int i : created) {
        ASSERT_TRUE(logsOn("user" + std::to_string(i), kAddress)) << i;
    }
    auto fresh = Connect("127.0.3.1");
    fresh->Send("1002#@&#newcomer:pw#@&#x@example.org");
    EXPECT_EQ(fresh->Next(), "390");
    EXPECT_TRUE(logsOn("newcomer", "127.0.3.2"));
}

TEST_F(TovrinTest, TalkGoesOnWhilePostgresIsAwayAndLogOnsWorkOnceItIsBack) {
    if (OnSqlite()) {
        GTEST_SKIP() << "stops PostgreSQL";
    }
    auto ann = LoggedOn("ann");
    auto bob = LoggedOn("bob");
    SeatInRoom(*ann, *bob, "bob", "Lounge");
    ASSERT_TRUE(SignUp(server_->port(), "cid", "pw"));
    auto& postgres = ThrowawayPostgres::Shared();
    ASSERT_TRUE(postgres.Stop());

    ann->Send("18#@&#still here?");
    EXPECT_EQ(bob->Next(), "113#@&#ann#@&#still here?");
    EXPECT_EQ(ann->Next(), "113#@&#ann#@&#still here?");
    auto cid = Connect();
    for (int attempt = 0; attempt < 12; ++attempt) {
        EXPECT_EQ(cid->LogOn("cid", "pw"), std::vector<std::string>{"1006"}) << attempt;
    }
    EXPECT_FALSE(SignUp(server_->port(), "dan", "pw"));

    ASSERT_TRUE(postgres.Start());
    bob->Send("18#@&#back again");
    EXPECT_EQ(ann->Next(), "113#@&#bob#@&#back again");
    EXPECT_EQ(cid->LogOn("cid", "pw").back(), "001#@&#Lounge");
    EXPECT_TRUE(SignUp(server_->port(), "dan", "pw"));
    EXPECT_TRUE(server_->log().contains("database: cannot look up cid"));
}

TEST_F(TovrinTest, PostgresThatCannotBeUsedIsRefusedAtStart) {
    if (OnSqlite()) {
        GTEST_SKIP() << "starts on PostgreSQL";
    }
    const std::string newer = ThrowawayPostgres::Shared().Url("newer");
    ASSERT_TRUE(PgSession(newer).Run(
        "CREATE TABLE schema_version (version integer); INSERT INTO schema_version VALUES (99)"));
    const auto nowhere =
        "postgresql://tovrin@127.0.0.1:" + std::to_string(ThrowawayPostgres::Shared().port()) +
        "/missing";
    struct Case {
        std::string url;
        int status;
        QByteArray said;
    };
    for (const auto& [url, status, said] :
         {Case{newer, 3, "the database has schema version 99, newer than this server's 1"},
          Case{nowhere, 1, "cannot connect to PostgreSQL"}}) {
        const auto finished =
            RunTovrin({"--port", "0", "--database-url", QString::fromStdString(url)});
        EXPECT_EQ(finished.status, status) << url;
        EXPECT_TRUE(finished.log.contains(said)) << finished.log.toStdString();
    }
    EXPECT_EQ(PgSession(newer).Value("SELECT version FROM schema_version"), "99");
}

TEST_F(TovrinTest, ASqliteDatabaseMovesToPostgresWithItsIdsBuddiesAndBans) {
    if (OnSqlite()) {
        GTEST_SKIP() << "moves to PostgreSQL";
    }
    QTemporaryDir keep;
    const QString source = keep.filePath("source.sqlite");
    server_ =
        std::make_unique<TovrinProcess>(QStringList{}, source, TovrinProcess::Backend::kSqlite);
    ASSERT_TRUE(server_->Start());
    const std::vector<std::string> names = {"ann", "bob", "cid", "dan", "eve"};
    {
        std::vector<std::unique_ptr<ChatTestClient>> users;
        for (const auto& name : names) {
            users.push_back(LoggedOn(name));
        }
        users[0]->Send("10#@&#bob");
        users[1]->NextWithCode("100");
        for (int complainer = 0; complainer < 3; ++complainer) {
            users[complainer]->Send("1001#@&#nudism#@&#rude#@&#eve");
            users[4]->NextWithCode("2000");
        }
        EXPECT_EQ(users[4]->NextWithCode("1007"), "1007");
    }
    ASSERT_EQ(server_->Stop(), 0);

    const auto& postgres = ThrowawayPostgres::Shared();
    const std::string url = ThrowawayPostgres::Shared().Url("moved");
    const std::string withPassword =
        "postgresql://tovrin:Hidden-Word@127.0.0.1:" + std::to_string(postgres.port()) + "/moved";
    const QStringList migrate = {"--migrate-sqlite", source, "--database-url",
                                 QString::fromStdString(withPassword)};
    const auto moved = RunTovrin(migrate);
    ASSERT_EQ(moved.status, 0) << moved.log.toStdString();
    EXPECT_EQ(moved.output, "accounts: 5 rows\nbuddies: 1 rows\ncomplaints: 3 rows\n");
    EXPECT_FALSE(moved.log.contains("Hidden-Word"));
    EXPECT_TRUE(moved.log.contains("password=****"));

    const auto again = RunTovrin(migrate);
    EXPECT_EQ(again.status, 1);
    EXPECT_TRUE(again.log.contains("is not empty")) << again.log.toStdString();
    EXPECT_EQ(Count(url, "accounts"), "5");

    server_ =
        std::make_unique<TovrinProcess>(QStringList{"--database-url", QString::fromStdString(url)},
                                        source, TovrinProcess::Backend::kSqlite);
    ASSERT_TRUE(server_->Start());
    EXPECT_TRUE(server_->log().contains("database: PostgreSQL"));
    auto ann = Connect();
    EXPECT_EQ(ann->LogOn("ann", "pw-ann").back(), "001");
    auto bob = Connect();
    EXPECT_EQ(bob->LogOn("bob", "pw-bob").back(), "001");
    EXPECT_EQ(ann->Next(), "101#@&#bob");
    for (const std::string name : {"cid", "dan"}) {
        EXPECT_EQ(Connect()->LogOn(name, "pw-" + name).back(), "001") << name;
    }
    EXPECT_EQ(Connect()->LogOn("eve", "pw-eve"), std::vector<std::string>{"1007"});
    EXPECT_TRUE(SignUp(server_->port(), "fay", "pw"));
    EXPECT_EQ(PgSession(url).Value("SELECT string_agg(name, ',' ORDER BY id) FROM accounts"),
              "ann,bob,cid,dan,eve,fay");
}

TEST_F(TovrinTest, AFailedMoveToPostgresLeavesTheTargetEmpty) {
    if (OnSqlite()) {
        GTEST_SKIP() << "moves to PostgreSQL";
    }
    // A buddy of an account that is not there: SQLite let it in without its foreign-key
    // checks on; PostgreSQL refuses it.
    QTemporaryDir keep;
    const QString source = keep.filePath("dangling.sqlite");
    {
        TovrinProcess sqlite({}, source, TovrinProcess::Backend::kSqlite);
        ASSERT_TRUE(sqlite.Start());
        ASSERT_TRUE(SignUp(sqlite.port(), "ann", "pw"));
        ASSERT_EQ(sqlite.Stop(), 0);
    }
    sqlite3* database = nullptr;
    sqlite3_open(source.toUtf8().constData(), &database);
    ASSERT_EQ(
        sqlite3_exec(database, "INSERT INTO buddies VALUES (1, 99)", nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(database);

    const std::string url = ThrowawayPostgres::Shared().Url("failed");
    const auto failed =
        RunTovrin({"--migrate-sqlite", source, "--database-url", QString::fromStdString(url)});
    EXPECT_EQ(failed.status, 1);
    EXPECT_TRUE(failed.log.contains("migration failed")) << failed.log.toStdString();
    EXPECT_EQ(PgSession(url).Value("SELECT to_regclass('accounts') IS NULL"), "t");
}

TEST_F(TovrinTest, ConnectionsPostgresEndedAreReplacedWithoutFailingARequest) {
    if (OnSqlite()) {
        GTEST_SKIP() << "ends PostgreSQL sessions";
    }
    ASSERT_TRUE(SignUp(server_->port(), "ann", "pw"));
    PgSession admin(server_->databaseUrl());
    const std::string tovrins = "FROM pg_stat_activity WHERE application_name = 'tovrin'";
    ASSERT_EQ(admin.Value("SELECT COUNT(pg_terminate_backend(pid)) " + tovrins), "12");
    for (int wait = 0; wait < 100 && admin.Value("SELECT COUNT(*) " + tovrins) != "0"; ++wait) {
        QThread::msleep(20);
    }
    QThread::msleep(100);

    EXPECT_TRUE(SignUp(server_->port(), "bob", "pw"));
    EXPECT_EQ(Connect()->LogOn("ann", "pw"), std::vector<std::string>{"001"});
    EXPECT_FALSE(server_->log().contains("database: cannot")) << server_->log().toStdString();
}

TEST(DatabaseUrlInTheLog, ShowsNoPassword) {
    for (const std::string url :
         {"postgresql://tovrin:Hidden-Word@db.example:5433/chat",
          "postgresql://tovrin@db.example/chat?password=Hidden-Word&sslmode=require",
          "host=db.example password='Hidden-Word' dbname=chat"}) {
        const std::string shown = WithoutPassword(url);
        EXPECT_EQ(shown.find("Hidden-Word"), std::string::npos) << shown;
        EXPECT_NE(shown.find("password=****"), std::string::npos) << shown;
        EXPECT_NE(shown.find("host=db.example"), std::string::npos) << shown;
    }
}

TEST_F(TovrinTest, NamesAreTakenIgnoringTheCaseOfAsciiLettersOnly) {
    ASSERT_TRUE(SignUp(server_->port(), "Zo\xc3\xab", "pw-1"));
    struct Case {
        std::string name;
        bool free;
    };
    for (const auto& [name, free] : {Case{"ZO\xc3\xab", false}, Case{"zo\xc3\xab", false},
                                     Case{"ZO\xc3\x8b", true}, Case{"zo\xc3\x8b", false}}) {
        EXPECT_EQ(SignUp(server_->port(), name, "pw-2"), free) << name;
    }
    EXPECT_EQ(Connect()->LogOn("ZO\xc3\xab", "pw-1"), std::vector<std::string>{"001"});
    EXPECT_EQ(Connect()->LogOn("zO\xc3\x8b", "pw-2"), std::vector<std::string>{"001"});
}
