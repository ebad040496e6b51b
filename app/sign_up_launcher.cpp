/*
 * Runs the first usable candidate as an external program and keeps the owner window disabled until
 * it ends. A normal exit, a kill by the timer and a failed start all meet in OnEnded, which undoes
 * what LaunchSignUp set up.
 */
#include "app/sign_up_launcher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QWidget>

SignUpLauncher::SignUpLauncher(QWidget& owner, QStringList candidates, int limitMs)
    : owner_(owner), candidates_(std::move(candidates)) {
    limit_.setSingleShot(true);
    limit_.setInterval(limitMs);
    connect(&limit_, &QTimer::timeout, &process_, &QProcess::kill);
    connect(&process_, &QProcess::finished, this, &SignUpLauncher::OnEnded);
    // A program that fails to start never emits finished, so the owner would stay disabled without
    // this. Other errors are left out because a crash or kill emits finished as well.
    connect(&process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            OnEnded();
        }
    });
}

bool SignUpLauncher::LaunchSignUp() {
    const QString program = FindProgram();
    if (program.isEmpty() || isRunning()) {
        return false;
    }
    process_.setProgram(program);
    process_.setArguments({});
    process_.setProcessChannelMode(QProcess::ForwardedChannels);
    process_.setInputChannelMode(QProcess::ForwardedInputChannel);
    // Done before start(), which can report a failure before it returns; OnEnded must then find
    // both to undo.
    owner_.setEnabled(false);
    limit_.start();
    process_.start();
    return true;
}

QString SignUpLauncher::FindProgram() const {
    for (const QString& candidate : candidates_) {
        const QFileInfo file(candidate);
        if (file.isFile() && file.isExecutable()) {
            return file.absoluteFilePath();
        }
    }
    return {};
}

void SignUpLauncher::OnEnded() {
    limit_.stop();
    owner_.setEnabled(true);
    emit signUpEnded();
}
