#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTest>
#include <list>

// An X server of its own (Xvfb, on a display number it picks itself) with openbox as the
// window manager, for tests of what only a real desktop shows. Every program it started is
// stopped with it.
class DesktopSession {
  public:
    static constexpr int kWaitMs = 20000;

    // The programs a test needs that are not installed; empty when all are.
    static QStringList Missing(const QStringList& programs) {
        QStringList missing;
        for (const QString& program : programs) {
            if (QStandardPaths::findExecutable(program).isEmpty()) {
                missing << program;
            }
        }
        return missing;
    }

    ~DesktopSession() {
        for (auto program = programs_.rbegin(); program != programs_.rend(); ++program) {
            program->terminate();
            program->waitForFinished(5000);
        }
    }

    // False when the X server or the window manager did not come up.
    bool Start() {
        QProcess& x = programs_.emplace_back();
        x.start(QStringLiteral("Xvfb"),
                {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                 QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                 QStringLiteral("tcp")});
        if (!x.waitForStarted() || !x.waitForReadyRead(kWaitMs)) {
            return false;
        }
        display_ = QLatin1Char(':') + QString::fromUtf8(x.readLine()).trimmed();
        Run(QStringLiteral("openbox"), {});
        return QTest::qWaitFor(
            [this] {
                return RootProperty(QStringLiteral("_NET_SUPPORTING_WM_CHECK"))
                    .contains(QStringLiteral("window id"));
            },
            kWaitMs);
    }

    // Starts a program on this display, with the given environment added.
    QProcess& Run(const QString& program, const QStringList& arguments,
                  const QProcessEnvironment& extra = {}, const QString& folder = {}) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.insert(QStringLiteral("DISPLAY"), display_);
        environment.insert(extra);
        QProcess& started = programs_.emplace_back();
        started.setProcessEnvironment(environment);
        started.setWorkingDirectory(folder);
        started.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        started.start(program, arguments);
        started.waitForStarted();
        return started;
    }

    QString RootProperty(const QString& name) const {
        return Xprop({QStringLiteral("-root"), name});
    }
    QString WindowProperty(const QString& window, const QString& name) const {
        return Xprop({QStringLiteral("-id"), window, name});
    }

    // The windows the window manager manages, in mapping order.
    QStringList ClientWindows() const {
        return Windows(RootProperty(QStringLiteral("_NET_CLIENT_LIST")));
    }
    QString ActiveWindow() const {
        const QStringList active = Windows(RootProperty(QStringLiteral("_NET_ACTIVE_WINDOW")));
        return active.isEmpty() ? QString() : active.front();
    }

    // The managed windows of the process.
    QStringList WindowsOf(qint64 pid) const {
        QStringList windows;
        const QString pidProperty = QStringLiteral("= %1").arg(pid);
        for (const QString& window : ClientWindows()) {
            if (WindowProperty(window, QStringLiteral("_NET_WM_PID")).endsWith(pidProperty)) {
                windows << window;
            }
        }
        return windows;
    }

  private:
    static QStringList Windows(const QString& property) {
        QStringList windows;
        static const QRegularExpression kWindowId(QStringLiteral("0x[0-9a-fA-F]+"));
        for (const auto& match : kWindowId.globalMatch(property)) {
            if (match.captured() != QStringLiteral("0x0")) {
                windows << match.captured();
            }
        }
        return windows;
    }

    QString Xprop(QStringList arguments) const {
        arguments.prepend(display_);
        arguments.prepend(QStringLiteral("-display"));
        QProcess xprop;
        xprop.start(QStringLiteral("xprop"), arguments);
        xprop.waitForFinished(5000);
        return QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
    }

    QString display_;
    std::list<QProcess> programs_;
};
