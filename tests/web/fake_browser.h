#pragma once

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

// A program in a temporary folder that writes its arguments, one a line, to a file beside it.
class FakeBrowser {
  public:
    explicit FakeBrowser(const QString& name)
        : program_(folder_.filePath(name)), arguments_(program_ + QStringLiteral(".args")) {
        QFile script(program_);
        script.open(QIODevice::WriteOnly);
        script.write(
            "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.part\" && mv \"$0.part\" \"$0.args\"\n");
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString program() const { return program_; }
    // A path beside the program where nothing is.
    QString missing(const QString& name) const { return folder_.filePath(name); }
    bool started() const { return QFile::exists(arguments_); }

    // The arguments once the program has run; empty when it does not run within the bound.
    QStringList WaitForArguments() const {
        if (!QTest::qWaitFor([this] { return started(); }, 5000)) {
            return {};
        }
        QFile file(arguments_);
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

  private:
    QTemporaryDir folder_;
    QString program_;
    QString arguments_;
};
