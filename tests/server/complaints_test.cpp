/*
 * Files complaints through chat clients, then compares both what the accused is told and what the
 * database holds. The accused receives 2000 with the number of distinct complainers, and at three
 * also 1007 and a closed connection. The ReadComplaints overloads bring SQLite and PostgreSQL rows
 * into one form, so the same expectations serve both.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "server_fixture.h"
#include "throwaway_postgres.h"

namespace {
struct StoredComplaint {
    int nudism = 0;
    int profoundnity = 0;
    std::string text;
    bool operator==(const StoredComplaint&) const = default;
};

// Opens the file read-only, so that looking at the rows cannot change what the server stored.
// Ordering by id makes the result comparable with a fixed list.
std::vector<StoredComplaint> ReadComplaints(const QString& databasePath) {
    sqlite3* database = nullptr;
    sqlite3_open_v2(databasePath.toUtf8().constData(), &database, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(database, "SELECT nudism, profoundnity, text FROM complaints ORDER BY id",
                       -1, &query, nullptr);
    std::vector<StoredComplaint> complaints;
    while (sqlite3_step(query) == SQLITE_ROW) {
        complaints.push_back({sqlite3_column_int(query, 0), sqlite3_column_int(query, 1),
                              reinterpret_cast<const char*>(sqlite3_column_text(query, 2))});
    }
    sqlite3_finalize(query);
    sqlite3_close(database);
    return complaints;
}

std::vector<StoredComplaint> ReadComplaints(const std::string& databaseUrl) {
    std::vector<StoredComplaint> complaints;
    // Rows come back as text, so the flags are cast to int for stoi to read, and the stored bytes
    // are decoded as UTF-8 to match what SQLite gives.
    for (const auto& row :
         PgSession(databaseUrl)
             .Rows("SELECT nudism::int, profoundnity::int, convert_from(text, 'UTF8') "
                   "FROM complaints ORDER BY id")) {
        complaints.push_back({std::stoi(row[0]), std::stoi(row[1]), row[2]});
    }
    return complaints;
}

std::vector<StoredComplaint> ReadComplaints(const TovrinProcess& server) {
    return TovrinProcess::OnPostgres() ? ReadComplaints(server.databaseUrl())
                                       : ReadComplaints(server.databasePath());
}

// Turns the server's database back into its first schema, which let a complainer file any
// number of complaints against one accused, and files two of ann's and one of bob's.
void MakeFirstSchemaWithRepeatedComplaints(const QString& databasePath) {
    sqlite3* database = nullptr;
    sqlite3_open(databasePath.toUtf8().constData(), &database);
    // The index is made anew without UNIQUE, or ann's second row could be refused. The joins find
    // accounts by name, so ann, bob and eve must have signed up already, else their rows are
    // silently left out. Setting user_version to 1 marks the file as one the server has to upgrade
    // at its next start.
    sqlite3_exec(database, R"sql(
        DROP INDEX complaints_by_accused;
        CREATE INDEX complaints_by_accused ON complaints (accused_id, complainer_id);
        INSERT INTO complaints (complainer_id, accused_id, nudism, profoundnity, text, filed_at)
        SELECT complainer.id, accused.id, 0, 0, words, 0
        FROM (SELECT 'ann' AS who, 'first' AS words UNION ALL SELECT 'ann', 'second'
              UNION ALL SELECT 'bob', 'other') AS filed
        JOIN accounts AS complainer ON complainer.name = filed.who
        JOIN accounts AS accused ON accused.name = 'eve';
        PRAGMA user_version = 1;
    )sql",
                 nullptr, nullptr, nullptr);
    sqlite3_close(database);
}
}  // namespace

TEST_F(TovrinTest, ThreeDistinctComplainersBanTheAccused) {
    auto eve = LoggedOn("eve");
    auto ann = LoggedOn("ann");
    auto bob = LoggedOn("bob");
    auto cid = LoggedOn("cid");

    ann->Send("1001#@&#nudism#@&##@&#EVE");
    EXPECT_EQ(eve->Next(), "2000#@&#1");
    // A second complaint from ann replaces her first, so the count stays at 1. The nudism flag
    // goes with it, which is why her stored row is {0, 0, "again"}.
    ann->Send("1001#@&#again#@&#EVE");
    EXPECT_EQ(eve->Next(), "2000#@&#1");
    bob->Send("1001#@&#nudism#@&#profoundnity#@&#rude#@&#words#@&#EVE");
    EXPECT_EQ(eve->Next(), "2000#@&#2");
    cid->Send("1001#@&#profoundnity#@&##@&#eve");
    EXPECT_EQ(eve->Next(), "2000#@&#3");
    EXPECT_EQ(eve->Next(), "1007");
    EXPECT_TRUE(eve->WaitForClose());

    // The password is right, so the 1007 shows that the ban holds for the account and not just for
    // the closed connection.
    auto returning = Connect();
    EXPECT_EQ(returning->LogOn("eve", "pw-eve"), std::vector<std::string>{"1007"});
    EXPECT_TRUE(returning->WaitForClose());

    EXPECT_EQ(ReadComplaints(*server_),
              (std::vector<StoredComplaint>{{0, 0, "again"}, {1, 1, "rude#@&#words"}, {0, 1, ""}}));
}

TEST_F(TovrinTest, AComplainerKeepsOneCappedComplaintPerAccused) {
    auto eve = LoggedOn("eve");
    auto ann = LoggedOn("ann");
    // Both texts are cut from 10000 to 4096 bytes, and the differing letters show which one was
    // kept: the later.
    for (const char filler : {'a', 'b'}) {
        ann->Send("1001#@&#nudism#@&#" + std::string(10000, filler) + "#@&#EVE");
        EXPECT_EQ(eve->Next(), "2000#@&#1");
    }
    EXPECT_EQ(ReadComplaints(*server_),
              (std::vector<StoredComplaint>{{1, 0, std::string(4096, 'b')}}));
}

TEST_F(TovrinTest, ComplaintsAgainstUnknownNamesAreIgnored) {
    auto ann = LoggedOn("ann");
    ann->Send("1001#@&#nudism#@&##@&#NOBODY");
    // This one has no text part, so it fails as a form before any name matters.
    ann->Send("1001#@&#EVE");
    EXPECT_TRUE(ann->Drain().empty());
    EXPECT_TRUE(ReadComplaints(*server_).empty());
}

TEST_F(TovrinTest, UpgradingTheDatabaseKeepsEachComplainersLatestComplaint) {
    if (!OnSqlite()) {
        GTEST_SKIP() << "upgrades a SQLite file of the first schema";
    }
    QTemporaryDir keep;
    const QString kept = keep.filePath("kept.sqlite");
    server_ = std::make_unique<TovrinProcess>(QStringList{}, kept);
    ASSERT_TRUE(server_->Start());
    for (const std::string name : {"ann", "bob", "eve"}) {
        ASSERT_TRUE(SignUp(server_->port(), name, "pw-" + name));
    }
    // The server must have ended before its file is altered, so that the two do not work on it at
    // once.
    ASSERT_EQ(server_->Stop(), 0);
    MakeFirstSchemaWithRepeatedComplaints(kept);

    server_ = std::make_unique<TovrinProcess>(QStringList{}, kept);
    ASSERT_TRUE(server_->Start());
    auto eve = LoggedOn("eve");
    auto ann = LoggedOn("ann");
    // Of the three rows the upgrade keeps ann's "second" and bob's "other". Her "third" then
    // replaces her own, so the count is 2.
    ann->Send("1001#@&#third#@&#EVE");
    EXPECT_EQ(eve->Next(), "2000#@&#2");
    // Ordered by id, "third" comes before "other": ann's row was updated in place, not added anew.
    EXPECT_EQ(ReadComplaints(kept),
              (std::vector<StoredComplaint>{{0, 0, "third"}, {0, 0, "other"}}));
}
