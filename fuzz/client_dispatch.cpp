// Server messages, cut at zero bytes, through the client's dispatch with recording fakes of
// the user interface. The buddy and watcher lists go through the real buddy book and its files,
// so that every file the dispatch writes is a real one. Checks after each input: every file lies in
// the data folder, and every line file holds whole lines only (no name brought a CR or LF with it).
//
// PeerChatOpen is left out: it dials the address the message names, which would leave the
// machine; the hostile-server suite covers it on loopback.
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string_view>

#include "protocol/message_codes.h"
#include "protocol/server_message.h"
#include "protocol/text_case.h"
#include "session/buddy_book.h"
#include "session/server_dispatcher.h"
#include "tests/support/recording_ports.h"

namespace {

void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

struct Sandbox {
    Sandbox() : dataFolder(root.filePath(QStringLiteral("inner/data/"))) {
        settings.setValue(setting_keys::kDataFolder, dataFolder);
        settings.setValue(setting_keys::kWatcherListDelayMs, 0);
    }

    QTemporaryDir root;
    QString dataFolder;
    QString iniFile = root.filePath(QStringLiteral("settings/fuzz.ini"));
    Settings settings{iniFile};
    FilePaths paths{settings, dataFolder};
};

// User names the log-on file may hold, hostile ones among them.
const std::array<const char*, 5> kUserNames = {"ann", "../../ann", "/tmp/ann", "a\nb", "c:\\x"};

void StartFresh(const Sandbox& sandbox, const QString& userName) {
    QDir(sandbox.root.filePath(QStringLiteral("inner"))).removeRecursively();
    QDir().mkpath(sandbox.dataFolder);
    QFile watchers(sandbox.paths.watcherFile(userName));
    if (watchers.open(QIODevice::WriteOnly)) {
        watchers.write("bob\r\ncarol\r\n");
    }
}

bool HoldsWholeLines(const QByteArray& bytes) {
    if (bytes.isEmpty()) {
        return true;
    }
    if (!bytes.endsWith("\r\n")) {
        return false;
    }
    const QByteArray withoutLineEnds = QByteArray(bytes).replace("\r\n", "");
    return !withoutLineEnds.contains('\r') && !withoutLineEnds.contains('\n');
}

void CheckFiles(const Sandbox& sandbox) {
    QDirIterator files(sandbox.root.path(), QDir::Files | QDir::Hidden | QDir::System,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (path == sandbox.iniFile) {
            continue;
        }
        Require(path.startsWith(sandbox.dataFolder));
        QFile file(path);
        Require(file.open(QIODevice::ReadOnly));
        Require(HoldsWholeLines(file.readAll()));
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Sandbox sandbox;
    std::string_view input(reinterpret_cast<const char*>(data), size);

    SessionState session;
    session.userName =
        QString::fromUtf8(kUserNames[std::hash<std::string_view>{}(input) % kUserNames.size()]);
    StartFresh(sandbox, session.userName);
    RecordingUi ui;
    BuddyBook book(sandbox.paths, session, ui);
    RecordingBoxService boxes;
    {
        ServerDispatcher dispatcher(sandbox.settings, sandbox.paths, session,
                                    {.rooms = ui,
                                     .members = ui,
                                     .buddies = ui,
                                     .buddyLists = book,
                                     .roomChat = ui,
                                     .cams = ui,
                                     .columns = ui,
                                     .peers = ui,
                                     .boxes = boxes,
                                     .sender = ui,
                                     .logOn = ui,
                                     .names = ui.names});
        while (!input.empty()) {
            const auto end = std::min(input.find('\0'), input.size());
            const std::string_view text = input.substr(0, end);
            input.remove_prefix(std::min(end + 1, input.size()));
            if (!EqualsIgnoringCase(ServerMessage::FromText(text).code(), codes::kPeerChatOpen)) {
                dispatcher.DispatchServerMessage(text);
            }
        }
        QCoreApplication::processEvents();
    }
    CheckFiles(sandbox);
    return 0;
}
