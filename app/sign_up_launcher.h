#pragma once

#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTimer>

// Runs the sign-up program without freezing the event loop: the owner window is disabled
// while it runs and enabled again when it ends; a program still running after the limit is
// killed. A program that is missing or does not start is not reported.
class SignUpLauncher : public QObject {
    Q_OBJECT
  public:
    static constexpr int kDefaultLimitMs = 1'800'000;

    // The first existing file among candidates is the program.
    SignUpLauncher(QWidget& owner, QStringList candidates, int limitMs = kDefaultLimitMs);

    // Returns whether a start was made; a failed start ends at once, as the program would.
    bool LaunchSignUp();
    bool isRunning() const { return process_.state() != QProcess::NotRunning; }

  signals:
    void signUpEnded();

  private:
    QString FindProgram() const;
    void OnEnded();

    QWidget& owner_;
    QStringList candidates_;
    QProcess process_;
    QTimer limit_;
};
