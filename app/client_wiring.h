#pragma once

#include <QString>
#include <memory>

#include "app/late_bound_ports.h"
#include "app/log_on_dlg.h"
#include "session/buddy_book.h"
#include "session/file_paths.h"
#include "session/log_on_file.h"
#include "session/session_state.h"
#include "session/settings.h"
#include "webcam/room_member_addresses.h"

class Attention;
class BoxService;
class CBroadcastEncoder;
class CBuddyListPane;
class CMainFrame;
class CMembersPane;
class CYarnletDoc;
class DesktopNotifications;
class PeerChatWindowList;
class ServerDispatcher;
class ServerSession;

// Where a client keeps its settings and files, and how it shows its boxes. The defaults are
// the user's: the per-user settings key, the current directory, real message boxes.
struct ClientPlace {
    QString settingsFile;
    QString workingFolder;
    BoxService* boxes = nullptr;
};

// Creates and wires every long-lived object of the client, once, for the whole run.
class ClientWiring {
  public:
    explicit ClientWiring(const ClientPlace& place = {});
    ~ClientWiring();

    Settings& settings() { return *settings_; }
    SessionState& session() { return session_; }
    BoxService& boxes() { return *boxes_; }
    CMainFrame& mainWindow() { return *frame_; }
    CMembersPane& membersPane() { return *membersPane_; }
    CBuddyListPane& buddyPane() { return *buddyPane_; }
    ServerSession& connection() { return *connection_; }
    CYarnletDoc& document() { return *document_; }
    CBroadcastEncoder& encoder() { return *encoder_; }

    // Makes the web view the active view and gives it the focus.
    void ActivateWebView();
    // Gives the dialogs and boxes the colours of the Theme setting, once; until then they
    // have the platform's.
    void SetDialogColours();
    // Gives the lists and tree the colours of the Theme setting: at start, and again
    // whenever the settings change. The dialogs follow a change at the next start.
    void ApplyColourTheme();

  private:
    void OpenDocumentFile();
    void ApplyListColours();

    std::unique_ptr<Settings> settings_;
    FilePaths paths_;
    SessionState session_;
    std::unique_ptr<BoxService> ownBoxes_;
    BoxService* boxes_;
    LogOnFile logOnFile_;
    LogOnDialogPrompt logOnPrompt_;
    SenderRelay sender_;
    BuddyBook buddyBook_{paths_, session_, sender_};
    CamGridRelay cams_;
    RoomMemberAddresses roomMembers_{cams_};
    std::unique_ptr<CMembersPane> membersPane_;
    std::unique_ptr<CBuddyListPane> buddyPane_;
    std::unique_ptr<CMainFrame> frame_;
    std::unique_ptr<CBroadcastEncoder> encoder_;
    std::unique_ptr<ServerSession> connection_;
    std::unique_ptr<PeerChatWindowList> peers_;
    std::unique_ptr<ServerDispatcher> dispatcher_;
    std::unique_ptr<CYarnletDoc> document_;
    std::unique_ptr<DesktopNotifications> notifications_;
    std::unique_ptr<Attention> attention_;
};
