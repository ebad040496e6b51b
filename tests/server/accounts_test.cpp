/*
 * Tests sign-up, log-on and the stored accounts against a running server process, mostly through
 * client connections and the codes they get back. Where an answer cannot show the result, the
 * tests read the database or the server's log directly. The fixture supplies a server, and tests
 * that need other options or a database file of their own start another in its place. The two
 * readers of stored accounts do the same job for SQLite and PostgreSQL.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFile>

#include "server_fixture.h"
#include "throwaway_postgres.h"

namespace {

// Both fields stay empty when the SQLite reader finds no such account, which then fails the
// comparisons.
struct StoredAccount {
    std::string passwordHash;
    std::string email;
};

// Opened read-only, so looking into the file while the server runs cannot change it.
StoredAccount ReadStoredAccount(const QString& databasePath, const std::string& name) {
    sqlite3* database = nullptr;
    sqlite3_open_v2(databasePath.toUtf8().constData(), &database, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(database, "SELECT password_hash, email FROM accounts WHERE name = ?", -1,
                       &query, nullptr);
    sqlite3_bind_text(query, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    StoredAccount account;
    if (sqlite3_step(query) == SQLITE_ROW) {
        // SQLite owns the returned text and frees it at the latest when the query is finalized, so
        // it is copied into the strings first.
        account.passwordHash = reinterpret_cast<const char*>(sqlite3_column_text(query, 0));
        account.email = reinterpret_cast<const char*>(sqlite3_column_text(query, 1));
    }
    // The order matters: sqlite3_close refuses to close a database that still has an unfinalized
    // statement.
    sqlite3_finalize(query);
    sqlite3_close(database);
    return account;
}

StoredAccount ReadStoredAccount(const std::string& databaseUrl, const std::string& name) {
    PgSession database(databaseUrl);
    const std::string where = " FROM accounts WHERE name = '" + name + "'";
    // The column holds bytes here, so they are converted to text before the comparison.
    return {database.Value("SELECT password_hash" + where),
            database.Value("SELECT convert_from(email, 'UTF8')" + where)};
}

// A file that cannot be opened reads as empty; the "-wal" file, for one, need not exist after a
// shutdown.
QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

TEST_F(TovrinTest, SignUpStoresOnlyASaltedHashAndTheAccountLogsOn) {
    const std::string password = "Secret-Horse-42";
    ASSERT_TRUE(SignUp(server_->port(), "ann", password));

    // The argument type picks the overload: a path for SQLite, a URL for PostgreSQL.
    const auto stored = OnSqlite() ? ReadStoredAccount(server_->databasePath(), "ann")
                                   : ReadStoredAccount(server_->databaseUrl(), "ann");
    // Searching backwards from position 0 can only match at the start, so this tests the prefix.
    EXPECT_EQ(stored.passwordHash.rfind("$argon2id$", 0), 0u);
    EXPECT_EQ(stored.email, "ann@example.org");
    auto client = Connect();
    // The account was made as "ann", so names are matched without regard to case. Only the last
    // greeting line is compared, and it lists no rooms.
    EXPECT_EQ(client->LogOn("ANN", password).back(), "001");

    // Stopped before the search, so that whatever the server writes while shutting down is
    // searched too.
    ASSERT_EQ(server_->Stop(), 0);
    const QByteArray secret = QByteArray::fromStdString(password);
    EXPECT_FALSE(server_->log().contains(secret));
    // SQLite's write-ahead log can hold pages that are not in the main file yet, so both are
    // searched.
    for (const QString suffix : {"", "-wal"}) {
        EXPECT_FALSE(FileBytes(server_->databasePath() + suffix).contains(secret))
            << suffix.toStdString();
    }
}

TEST_F(TovrinTest, SignUpRefusesTakenAndUnacceptableNames) {
    ASSERT_TRUE(SignUp(server_->port(), "ann", "pw"));
    // 32 letters are the most a name may have; the list below refuses 33.
    const std::string longest(32, 'n');
    EXPECT_TRUE(SignUp(server_->port(), longest, "pw"));

    // Well-formed UTF-8 with characters of two, three and four bytes is accepted, in contrast to
    // the broken sequences below.
    EXPECT_TRUE(SignUp(server_->port(), "Zo\xc3\xab", "pw"));
    EXPECT_TRUE(SignUp(server_->port(), "\xe6\x97\xa5\xf0\x9f\x98\x80", "pw"));
    // A name taken in other case, empty or overlong names, protocol separators, control and
    // invisible characters, then malformed UTF-8. Some literals are split because a hex escape
    // takes in every hex digit that follows: without the split, the b of "bom" and the c of
    // "control" would become part of the escape.
    const std::vector<std::string> refusedCredentials = {
        "ANN:other",
        "ann:pw",
        ":pw",
        std::string(33, 'n') + ":pw",
        "no-colon",
        "a<CF>b:pw",
        "a!(^)!b:pw",
        std::string("a\x01") + "b:pw",
        "tab\tname:pw",
        "right\xe2\x80\xaeleft:pw",
        "zero\xe2\x80\x8bwidth:pw",
        "isolate\xe2\x81\xa6:pw",
        "\xef\xbb\xbf"
        "bom:pw",
        "c1\xc2\x85"
        "control:pw",
        "tag\xf3\xa0\x80\x81:pw",
        "latin1\xe9:pw",
        "stray\x80:pw",
        "overlong\xc0\xaf:pw",
        "surrogate\xed\xa0\x80:pw",
        "beyond\xf4\x90\x80\x80:pw",
        "cut\xe6\x97:pw",
    };
    // One connection serves all cases, so a refused sign-up must leave it usable for the next.
    auto client = Connect();
    for (const auto& credentials : refusedCredentials) {
        client->Send("1002#@&#" + credentials + "#@&#x@example.org");
        EXPECT_EQ(client->Next(), "391") << credentials;
    }
}

TEST_F(TovrinTest, LogOnRefusalsKeepTheConnectionForAnotherTry) {
    ASSERT_TRUE(SignUp(server_->port(), "ann", "Correct-Staple"));
    auto client = Connect();
    EXPECT_EQ(client->LogOn("bob", "Correct-Staple"), std::vector<std::string>{"1006"});
    // A wrong password gets the same 1006 as the unknown name above, so the reply does not tell
    // whether an account exists.
    EXPECT_EQ(client->LogOn("ann", "Bad-Guess"), std::vector<std::string>{"1006"});
    // The extra colon has to count as part of the password; dropping it would let this attempt in.
    EXPECT_EQ(client->LogOn("ann", "Correct-Staple:"), std::vector<std::string>{"1006"});
    EXPECT_EQ(client->LogOn("ann", "Correct-Staple"), std::vector<std::string>{"001"});
    server_->Stop();
    EXPECT_FALSE(server_->log().contains("Bad-Guess"));
    EXPECT_FALSE(server_->log().contains("Correct-Staple"));
}

TEST_F(TovrinTest, MessagesBeforeLogOnAreIgnored) {
    ASSERT_TRUE(SignUp(server_->port(), "ann", "pw"));
    auto client = Connect();
    client->Send("3#@&#Lounge");
    client->Send("18#@&#hello");
    // The whole reply is one 001 without rooms, so the early lines neither got an answer nor
    // created Lounge.
    EXPECT_EQ(client->LogOn("ann", "pw"), std::vector<std::string>{"001"});
}

TEST_F(TovrinTest, LogOnGreetsWithNoticeHostsAndRooms) {
    StartServer({"--motd", "Welcome all", "--server-hosts", "chat1.example,chat2.example"});
    auto ann = LoggedOn("ann");
    ann->Send("3#@&#Lounge");
    ann->NextWithCode("105");
    // Opening Den takes ann out of Lounge, which closes with its owner gone. That is why bob's
    // list below holds Den alone.
    ann->Send("3#@&#Den");
    ann->NextWithCode("105");

    SignUp(server_->port(), "bob", "pw");
    auto bob = Connect();
    // The order is part of the check: notice, hosts, then rooms.
    EXPECT_EQ(bob->LogOn("bob", "pw"),
              (std::vector<std::string>{"1000#@&#Welcome all",
                                        "119#@&#chat1.example#@&#chat2.example", "001#@&#Den"}));
}

TEST_F(TovrinTest, SecondLogOnClosesTheOlderConnection) {
    auto first = LoggedOn("ann");
    auto second = LoggedOn("ann");
    EXPECT_EQ(first->NextWithCode("1000"), "1000#@&#You logged on from another place");
    EXPECT_TRUE(first->WaitForClose());
    EXPECT_TRUE(second->connected());
    // The newer connection stays open and is told nothing about the one it replaced.
    EXPECT_TRUE(second->Drain().empty());
}

TEST_F(TovrinTest, DevelopmentSwitchCreatesTheAccountAtFirstLogOn) {
    auto without = Connect();
    // The server from the fixture runs without the switch, so an unknown name is refused.
    EXPECT_EQ(without->LogOn("newcomer", "pw"), std::vector<std::string>{"1006"});

    StartServer({"--create-account-at-log-on"});
    EXPECT_EQ(Connect()->LogOn("newcomer", "pw"), std::vector<std::string>{"001"});
    // The switch only creates missing accounts: the name exists by now, so another password is
    // refused. A name that sign-up would not accept is refused as well.
    EXPECT_EQ(Connect()->LogOn("newcomer", "other"), std::vector<std::string>{"1006"});
    EXPECT_EQ(Connect()->LogOn("bad<CF>name", "pw"), std::vector<std::string>{"1006"});
}

TEST_F(TovrinTest, AccountsSurviveACleanShutdownAndRestart) {
    QTemporaryDir keep;
    const QString kept = keep.filePath("kept.sqlite");
    server_ = std::make_unique<TovrinProcess>(QStringList{}, kept);
    ASSERT_TRUE(server_->Start());
    ASSERT_TRUE(SignUp(server_->port(), "bob", "pw"));
    // Exit status 0 after SIGINT shows that the interrupt leads to an orderly shutdown.
    ASSERT_EQ(server_->Stop(SIGINT), 0);

    // A new process on the same file, so the account can only come from what was stored. The
    // refused sign-up at the end shows that the name is still taken.
    server_ = std::make_unique<TovrinProcess>(QStringList{}, kept);
    ASSERT_TRUE(server_->Start());
    EXPECT_EQ(Connect()->LogOn("bob", "pw"), std::vector<std::string>{"001"});
    EXPECT_FALSE(SignUp(server_->port(), "bob", "pw"));
}

TEST_F(TovrinTest, RefusesADatabaseWithANewerSchema) {
    if (!OnSqlite()) {
        GTEST_SKIP() << "writes the SQLite file; the PostgreSQL case is in store_backends_test";
    }
    QTemporaryDir folder;
    const QString path = folder.filePath("newer.sqlite");
    sqlite3* database = nullptr;
    sqlite3_open(path.toUtf8().constData(), &database);
    // SQLite keeps this number in the file itself, so setting it is enough to make an empty
    // database look newer than the server knows.
    sqlite3_exec(database, "PRAGMA user_version = 99", nullptr, nullptr, nullptr);
    sqlite3_close(database);

    TovrinProcess newer({}, path);
    EXPECT_FALSE(newer.Start());
    // A failed start alone could have another cause; the log has to name the version found.
    EXPECT_TRUE(newer.log().contains("schema version 99"));
}
