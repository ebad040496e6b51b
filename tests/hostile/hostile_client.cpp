/*
 * Runs the real client wiring in a folder tree of its own and lets tests look at what it shows and
 * writes. The constructor writes the host, user and settings files first, since the wiring is
 * built on them; ShowAndLogOn then brings the client online. The file queries walk the whole tree,
 * so they also find what was written beside the working folder.
 */
#include "tests/hostile/hostile_client.h"

#include <QApplication>
#include <QDirIterator>
#include <QLabel>
#include <QTest>
#include <QTextDocument>

#include "app/main_frame.h"
#include "chat/chat_edit.h"
#include "chat/room_chat_dlg.h"
#include "session/line_file.h"
#include "session/server_session.h"
#include "session/settings.h"

namespace {
const QStringList kWorkingFiles = {QStringLiteral("hosts.txt"), QStringLiteral("username.txt"),
                                   QStringLiteral("ovalo.ini")};
constexpr int kLogOnWaitMs = 10000;
}  // namespace

// Both folders are derived from root_, so root_ has to be declared before them in the class.
HostileClient::HostileClient(quint16 serverPort, quint16 peerPort)
    : workingFolder_(root_.filePath(QStringLiteral("work"))),
      dataFolder_(root_.filePath(QStringLiteral("work/data/"))) {
    line_file::WriteLines(workingFile(QStringLiteral("hosts.txt")), {QStringLiteral("127.0.0.1")});
    line_file::WriteLines(workingFile(QStringLiteral("username.txt")),
                          {QStringLiteral("ann:secret")});
    {
        // The block ends before the wiring is built, because the destructor of QSettings writes
        // pending values to ovalo.ini.
        QSettings ini(workingFile(QStringLiteral("ovalo.ini")), QSettings::IniFormat);
        ini.setValue(setting_keys::kServerPort, serverPort);
        ini.setValue(setting_keys::kPeerPort, peerPort);
        ini.setValue(setting_keys::kDataFolder, dataFolder_);
        ini.setValue(setting_keys::kWatcherListDelayMs, 10);
        // The broadcast serves on loopback and a port of the system's choosing, so that no
        // port in use opens a box before the test can answer it.
        ini.setValue(setting_keys::kLocalAddress, QStringLiteral("127.0.0.1"));
        ini.setValue(setting_keys::kEncoderPort, 0);
    }
    wiring_ = std::make_unique<ClientWiring>(
        ClientPlace{workingFile(QStringLiteral("ovalo.ini")), workingFolder_, nullptr});
}

HostileClient::~HostileClient() = default;

bool HostileClient::ShowAndLogOn() {
    wiring_->mainWindow().resize(1500, 900);
    wiring_->mainWindow().show();
    if (!QTest::qWaitForWindowExposed(&wiring_->mainWindow())) {
        return false;
    }
    wiring_->connection().ConnectAndLogOn();
    return QTest::qWaitFor([this] { return wiring_->session().online; }, kLogOnWaitMs);
}

QString HostileClient::history() const {
    return wiring_->mainWindow().roomChatDialog()->history()->toPlainText();
}

void HostileClient::DrawHistory() const {
    // grab() renders the viewport at once, so the cost of laying out and painting the history
    // falls within this call; the picture itself is dropped.
    wiring_->mainWindow().roomChatDialog()->history()->viewport()->grab();
}

QStringList HostileClient::WrittenFiles() const {
    QStringList written;
    QDirIterator files(root_.path(), QDir::Files | QDir::Hidden | QDir::System,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        written << files.next();
    }
    return written;
}

QStringList HostileClient::FilesOutsideDataFolder() const {
    QStringList outside;
    for (const QString& path : WrittenFiles()) {
        // The folder must match exactly: work/hosts.txt is expected, but work/sub/hosts.txt counts
        // as outside. The data folder's path ends in a slash, so work/data2/x does not pass as
        // being in work/data/.
        const bool workingFile = QFileInfo(path).absolutePath() == workingFolder_ &&
                                 kWorkingFiles.contains(QFileInfo(path).fileName());
        if (!workingFile && !path.startsWith(dataFolder_)) {
            outside << path;
        }
    }
    return outside;
}

QStringList HostileClient::LabelsShowingRichText() {
    QStringList rich;
    for (QWidget* widget : QApplication::allWidgets()) {
        const auto* label = qobject_cast<QLabel*>(widget);
        // A label not set to plain text counts only if its text looks like markup to Qt, the same
        // test an automatic label uses. Hidden labels are looked at too.
        if (label && label->textFormat() != Qt::PlainText && Qt::mightBeRichText(label->text())) {
            rich << label->text();
        }
    }
    return rich;
}

QString HostileClient::workingFile(const QString& name) const {
    return QDir(workingFolder_).filePath(name);
}
