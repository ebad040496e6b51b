/*
 * Runs SignUpLauncher against small shell scripts and checks that its owner window is disabled
 * just as long as the program runs.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>

#include "app/sign_up_launcher.h"

namespace {

// Returns the path of an executable script. The file is closed when the function returns, before
// anyone runs it.
QString WriteScript(const QTemporaryDir& folder, const QByteArray& body) {
    const QString name = folder.filePath(QStringLiteral("kestrup"));
    QFile script(name);
    script.open(QIODevice::WriteOnly);
    script.write("#!/bin/sh\n" + body + "\n");
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return name;
}

class SignUpLauncherTest : public ::testing::Test {
  protected:
    QTemporaryDir folder;
    QWidget owner;
};

TEST_F(SignUpLauncherTest, OwnerIsDisabledWhileTheProgramRunsAndEnabledAfter) {
    const QString program = WriteScript(folder, "exit 0");
    // The first candidate does not exist, so the launcher has to move on to the second.
    SignUpLauncher launcher(owner, {folder.filePath("absent"), program});
    QSignalSpy ended(&launcher, &SignUpLauncher::signUpEnded);
    ASSERT_TRUE(launcher.LaunchSignUp());
    EXPECT_FALSE(owner.isEnabled());
    ASSERT_TRUE(ended.wait(10000));
    EXPECT_TRUE(owner.isEnabled());
}

TEST_F(SignUpLauncherTest, ProgramStillRunningAfterTheLimitIsKilled) {
    // The limit is 200 ms against a sleep of 30 seconds. exec replaces the shell, so killing the
    // process ends the sleep itself.
    SignUpLauncher launcher(owner, {WriteScript(folder, "exec sleep 30")}, 200);
    QSignalSpy ended(&launcher, &SignUpLauncher::signUpEnded);
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(launcher.LaunchSignUp());
    ASSERT_TRUE(ended.wait(10000));
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_FALSE(launcher.isRunning());
    EXPECT_TRUE(owner.isEnabled());
}

TEST_F(SignUpLauncherTest, MissingProgramStartsNothing) {
    // Nothing was written to the folder, so no candidate exists and the owner must stay enabled.
    SignUpLauncher launcher(owner, {folder.filePath("kestrup")});
    EXPECT_FALSE(launcher.LaunchSignUp());
    EXPECT_TRUE(owner.isEnabled());
}

}  // namespace
