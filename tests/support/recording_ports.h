/*
 * Stands in for the user interface, the server connection and the log-on retry in session tests.
 * One object implements all these ports and writes calls into a single log, so a test can check
 * their order across ports. Some calls also set fields that the matching queries read back, and
 * other fields let a test script the replies. SessionFixture joins this object with the settings,
 * paths, session state and message boxes, all based on a temporary folder.
 */
#pragma once

#include <QDir>
#include <QStringList>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <vector>

#include "session/buddy_lists.h"
#include "session/file_paths.h"
#include "session/log_on_retry.h"
#include "session/message_sender.h"
#include "session/session_state.h"
#include "session/settings.h"
#include "session/ui_ports.h"
#include "session/wire_names.h"
#include "tests/support/qt_printers.h"
#include "tests/support/recording_box_service.h"

// Every call the session makes on the user interface, as one readable log line each.
struct CallLog {
    QStringList calls;
    void Add(const QString& call) { calls << call; }
};

// Queries such as IsChatWindowShown leave no log line, so a test that compares the whole log need
// not know how often the session asked.
class RecordingUi : public RoomsList,
                    public MembersList,
                    public BuddyTree,
                    public BuddyLists,
                    public RoomChatWindow,
                    public CamGrid,
                    public Encoder,
                    public StatusPanes,
                    public ColumnSwitch,
                    public PeerChatWindows,
                    public LogOnPrompt,
                    public LogOnRetry,
                    public MessageSender {
  public:
    void ReplaceRoomList(const QStringList& parts) override {
        log.Add("ReplaceRoomList " + parts.join(','));
    }
    void AddRoom(const QString& name) override { log.Add("AddRoom " + name); }
    void RemoveRoom(const QString& name) override { log.Add("RemoveRoom " + name); }
    void ClearRooms() override { log.Add("ClearRooms"); }
    void AddMember(const QString& name) override { log.Add("AddMember " + name); }
    void RemoveMember(const QString& name) override { log.Add("RemoveMember " + name); }
    void ClearMembers() override { log.Add("ClearMembers"); }
    void SetMembersCaption(const QString& text) override { log.Add("SetMembersCaption " + text); }
    void ShowBuddyOnline(const QString& name) override { log.Add("ShowBuddyOnline " + name); }
    void ShowBuddyOffline(const QString& name) override { log.Add("ShowBuddyOffline " + name); }
    void AddWatcher(const QString& name) override { log.Add("AddWatcher " + name); }
    void SendBuddyList() override { log.Add("SendBuddyList"); }
    void SendWatcherList() override { log.Add("SendWatcherList"); }
    void AppendHistory(const QString& line) override { log.Add("AppendHistory " + line); }
    void AppendRoomLine(const QString& sender, const QString& text) override {
        log.Add("AppendRoomLine " + sender + " " + text);
    }
    void AppendMemberLine(const QString& name, MemberChange change) override {
        log.Add("AppendMemberLine " + name +
                (change == MemberChange::Joined ? " joined" : " left"));
    }
    void ShowChatWindow() override {
        // Both ways of showing the window set the same flag; only the log line tells whether focus
        // was asked for.
        chatShown = true;
        log.Add("ShowChatWindow");
    }
    void ShowChatWindowWithoutFocus() override {
        chatShown = true;
        log.Add("ShowChatWindowWithoutFocus");
    }
    void HideChatWindow() override {
        chatShown = false;
        log.Add("HideChatWindow");
    }
    bool IsChatWindowShown() const override { return chatShown; }
    void OpenCamView(const QString& address, const QString& name) override {
        log.Add("OpenCamView " + address + " " + name);
    }
    void CloseCamView(const QString& name) override { log.Add("CloseCamView " + name); }
    void CloseAllCamViews() override { log.Add("CloseAllCamViews"); }
    void SetCamViewerUserName(const QString& name) override {
        log.Add("SetCamViewerUserName " + name);
    }
    void StartBroadcast() override {
        // The state changes at once, so a query right after the call already sees Running.
        encoderState = EncoderRunState::Running;
        log.Add("StartBroadcast");
    }
    void StopBroadcast() override {
        encoderState = EncoderRunState::Stopped;
        log.Add("StopBroadcast");
    }
    EncoderRunState GetEncoderRunState() const override { return encoderState; }
    void SetNetworkStatus(const QString& text, int width) override {
        networkStatus = text;
        // For example, the text "Online" with width 120 gives "SetNetworkStatus Online 120".
        log.Add(QStringLiteral("SetNetworkStatus %1 %2").arg(text).arg(width));
    }
    void SetEncoderStatus(const QString& text, int) override {
        // The number is not logged here, unlike in SetNetworkStatus.
        log.Add("SetEncoderStatus " + text);
    }
    void ToggleWebAndCam() override {
        webShown = !webShown;
        log.Add("ToggleWebAndCam");
    }
    bool webColumnShown() const override { return webShown; }
    void OpenPeerChat(QTcpSocket* socket, const QString& address, const QString& name) override {
        // Detaching the socket from its parent leaves the unique_ptr as its only owner; otherwise
        // the parent could delete it as well. The socket must not be null.
        socket->setParent(nullptr);
        peerSockets.emplace_back(socket);
        log.Add("OpenPeerChat " + address + " " + name);
    }
    LogOnAnswer AskForLogOn() override {
        // Prompts are counted instead of logged. The hook supplies the answer, and without one a
        // default LogOnAnswer is returned.
        ++logOnPrompts;
        return onLogOnPrompt ? onLogOnPrompt() : LogOnAnswer{};
    }
    void RetryLogOn() override { log.Add("RetryLogOn"); }
    void ForgoReconnect() override { log.Add("ForgoReconnect"); }
    bool SendToServer(const std::string& text) override {
        // The text is recorded even when the send is set to fail, so a test can see what was
        // attempted. It goes to its own list and not to the log, and its bytes are read as UTF-8.
        sent << QString::fromStdString(text);
        return sendsSucceed;
    }
    std::string WireBytes(const QString& text) const override { return names.ToWire(text); }

    CallLog log;
    QStringList sent;
    QString networkStatus;
    bool chatShown = false;
    bool sendsSucceed = true;
    // Starts as shown, so the first toggle hides the web column.
    bool webShown = true;
    EncoderRunState encoderState = EncoderRunState::Stopped;
    // Keeps the handed-over sockets alive until this object goes.
    std::vector<std::unique_ptr<QTcpSocket>> peerSockets;
    int logOnPrompts = 0;
    std::function<LogOnAnswer()> onLogOnPrompt;
    WireNames names;
};

// A working directory and data folder of its own, with settings in an INI file there.
struct SessionFixture {
    // The old directory is read here, before the body changes it.
    SessionFixture()
        : previousDir(QDir::currentPath()), settings(folder.filePath(QStringLiteral("test.ini"))) {
        // From here on, relative paths in the code under test lead into the temporary folder.
        QDir::setCurrent(folder.path());
        settings.setValue(setting_keys::kDataFolder, folder.filePath(QStringLiteral("data")));
        settings.setValue(setting_keys::kFavoritesFolder,
                          folder.filePath(QStringLiteral("Favorites")));
        settings.setValue(setting_keys::kConnectTimeoutMs, 2000);
        settings.setValue(setting_keys::kWatcherListDelayMs, 20);
    }
    // The destructor body runs before the members are destroyed, so the process has left the
    // folder by the time QTemporaryDir removes it.
    ~SessionFixture() { QDir::setCurrent(previousDir); }

    QString path(const QString& name) const { return folder.filePath(name); }

    // Members are built in the order of declaration: settings needs the path of folder, and paths
    // needs settings, so this order must stay.
    QTemporaryDir folder;
    QString previousDir;
    Settings settings;
    FilePaths paths{settings};
    SessionState session;
    RecordingUi ui;
    RecordingBoxService boxes;
};
