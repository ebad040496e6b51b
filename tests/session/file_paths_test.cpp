/*
 * Tests how the start folder decides where the program keeps its files. A shared folder, meaning
 * home or the root, sends them to the per-user data folder, while another folder keeps them
 * itself. The fixture redirects HOME and XDG_DATA_HOME into a temporary folder, and each of its
 * tests changes the current folder before it makes a FilePaths.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "session/file_paths.h"
#include "session/settings.h"
#include "tests/support/qt_printers.h"
#include "tests/support/scoped_environment.h"

namespace {

// A trailing slash or a symbolic link to home still counts as home, so comparing plain strings
// would not do. Neither a folder inside home nor the one that contains it is shared.
TEST(SharedStartFolderTest, HomeAndRootAreSharedAndEveryOtherFolderIsAFolderOfItsOwn) {
    QTemporaryDir temporary;
    const QString home = temporary.filePath("home");
    ASSERT_TRUE(QDir().mkpath(home + "/chat"));
    ASSERT_TRUE(QFile::link(home, temporary.filePath("home-link")));
    const struct {
        QString start;
        bool shared;
    } cases[] = {
        {home, true},
        {home + "/", true},
        {temporary.filePath("home-link"), true},
        {QStringLiteral("/"), true},
        {home + "/chat", false},
        {temporary.path(), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsSharedStartFolder(c.start, home), c.shared) << c.start.toStdString();
    }
}

// A program started in a temporary home, with the default data folder under a temporary XDG
// data home; the current folder is restored afterwards.
class StartFolderTest : public ::testing::Test {
  protected:
    StartFolderTest() : previousFolder_(QDir::currentPath()) { QDir().mkpath(home()); }
    // Leaves the temporary folder before root_, destroyed after this body, removes it.
    ~StartFolderTest() override { QDir::setCurrent(previousFolder_); }

    QString home() const { return root_.filePath("home"); }
    QString perUserFolder() const { return root_.filePath("data/OvaloData/"); }

    // Declared first, because the members below build their paths from it as they are initialised.
    QTemporaryDir root_;
    QString previousFolder_;
    ScopedEnvironment homeVariable_{"HOME", home().toUtf8()};
    ScopedEnvironment dataHome_{"XDG_DATA_HOME", root_.filePath("data").toUtf8()};
    Settings settings_{root_.filePath("ovalo.ini")};
};

TEST_F(StartFolderTest, StartedInTheHomeFolderKeepsItsFilesInTheCreatedPerUserFolder) {
    ASSERT_TRUE(QDir::setCurrent(home()));
    const FilePaths paths(settings_);
    EXPECT_EQ(paths.hostsFile(), perUserFolder() + "hosts.txt");
    EXPECT_EQ(paths.logOnFile(), perUserFolder() + "username.txt");
    EXPECT_EQ(paths.buddyFile("ann"), perUserFolder() + "annpallist.txt");
    // The fixture creates just the home folder, so this one was made on the way.
    EXPECT_TRUE(QDir(perUserFolder()).exists());
    // The per-user folder holds data, not programs: only the installed sign-up program runs.
    EXPECT_EQ(paths.signUpProgramCandidates(),
              QStringList{QCoreApplication::applicationDirPath() + "/kestrup"});
}

TEST_F(StartFolderTest, StartedInAFolderOfItsOwnKeepsItsFilesThere) {
    const QString own = home() + "/chat";
    ASSERT_TRUE(QDir().mkpath(own));
    ASSERT_TRUE(QDir::setCurrent(own));
    const FilePaths paths(settings_);
    EXPECT_EQ(paths.hostsFile(), own + "/hosts.txt");
    EXPECT_EQ(paths.logOnFile(), own + "/username.txt");
    EXPECT_EQ(paths.signUpProgramCandidates().value(0), own + "/kestrup");
    // No per-user folder may appear as a side effect when it is not needed.
    EXPECT_FALSE(QDir(perUserFolder()).exists());
}

}  // namespace
