/*
 * Builds the client's objects in the order they depend on each other and connects them. The panes
 * come first because the frame takes them as pages; the encoder, the connection and the dispatcher
 * follow, as they take the frame or its parts by reference. Where an object is needed before it
 * can be made, a relay is handed out in its place and bound later. Text from the server then goes
 * through one handler, to the attention object and on to the dispatcher.
 */
#include "app/client_wiring.h"

#include <QApplication>
#include <QTreeWidget>

#include "app/attention.h"
#include "app/desktop_notifications.h"
#include "app/list_colours.h"
#include "app/main_frame.h"
#include "app/preferences_dlg.h"
#include "app/yarnlet_doc.h"
#include "chat/complaint_dlg.h"
#include "chat/room_chat_dlg.h"
#include "panes/buddy_list_pane.h"
#include "panes/info_list_ctrl.h"
#include "panes/members_pane.h"
#include "panes/rooms_pane.h"
#include "peer/peer_chat_window_list.h"
#include "resources/colour_theme.h"
#include "resources/file_to_open.h"
#include "resources/message_box_service.h"
#include "session/server_dispatcher.h"
#include "session/server_session.h"
#include "web/about_dlg.h"
#include "web/web_browser_view.h"
#include "webcam/broadcast_encoder.h"
#include "webcam/encoder_property_dlg.h"
#include "webcam/gst_cam_player.h"

namespace {
std::unique_ptr<Settings> MakeSettings(const QString& settingsFile) {
    return settingsFile.isEmpty() ? std::make_unique<Settings>()
                                  : std::make_unique<Settings>(settingsFile);
}

std::unique_ptr<BoxService> MakeBoxesUnlessGiven(BoxService* given) {
    return given ? nullptr : std::make_unique<MessageBoxService>();
}
}  // namespace

// The initialisers run in the order in which the class declares its members, so the settings exist
// before the paths, and the boxes before the log-on prompt. A box service given by the caller is
// used but not owned; otherwise ownBoxes_ owns the one that boxes_ points at.
ClientWiring::ClientWiring(const ClientPlace& place)
    : settings_(MakeSettings(place.settingsFile)),
      paths_(*settings_, place.workingFolder),
      ownBoxes_(MakeBoxesUnlessGiven(place.boxes)),
      boxes_(place.boxes ? place.boxes : ownBoxes_.get()),
      logOnFile_(paths_),
      logOnPrompt_(logOnFile_, *boxes_) {
    membersPane_ = std::make_unique<CMembersPane>();
    // sender_ has no connection behind it until Bind further down, so nothing made before that may
    // count on sending.
    buddyPane_ =
        std::make_unique<CBuddyListPane>(buddyBook_, sender_, *boxes_, *membersPane_, roomMembers_);
    // The actions reach their objects through this when they run, because the connection, the
    // encoder, the document and the frame itself do not exist yet. They therefore must not run
    // after this object is gone.
    FrameActions actions;
    actions.logOn = [this] { connection_->ConnectAndLogOn(); };
    actions.logOff = [this] { connection_->LogOff(); };
    actions.newDocument = [this] { document_->OnNewDocument(); };
    actions.openDocument = [this] { OpenDocumentFile(); };
    actions.about = [this] { RunAboutBox(*settings_, paths_, *boxes_, frame_.get()); };
    actions.startEncoder = [this] { encoder_->StartBroadcast(); };
    actions.stopEncoder = [this] { encoder_->StopBroadcast(); };
    actions.configureEncoder = [this] { ConfigureEncoder(*settings_, *encoder_, frame_.get()); };
    actions.preferences = [this] {
        // A true result applies the settings to the frame and the lists; with false neither is
        // touched.
        if (RunPreferencesDialog(
                *settings_, paths_, *boxes_,
                [this] { ConfigureEncoder(*settings_, *encoder_, frame_.get()); }, frame_.get())) {
            frame_->ApplySettings();
            ApplyColourTheme();
        }
    };
    // The frame holds this function before encoder_ is made, so a call that comes too early gets
    // Stopped instead of following a null pointer.
    actions.encoderRunState = [this] {
        return encoder_ ? encoder_->GetEncoderRunState() : EncoderRunState::Stopped;
    };
    frame_ = std::make_unique<CMainFrame>(
        *settings_, paths_, session_, sender_, *boxes_,
        // The members page is also the list that joining and creating a room empty.
        InfoPageWidgets{.membersPage = membersPane_.get(),
                        .buddyPage = buddyPane_.get(),
                        .members = membersPane_.get(),
                        .cams = &roomMembers_},
        &GstCamPlayer::Create, actions);
    // roomMembers_ has held this relay since its own construction; the grid it leads to exists
    // only now that the frame does.
    cams_.Bind(frame_->camGrid());
    // The encoder needs the finished frame, and the connection below needs the encoder's port, so
    // it has to be made between the two.
    encoder_ = std::make_unique<CBroadcastEncoder>(*settings_, *boxes_, *frame_, roomMembers_);
    encoder_->SetUp();
    logOnPrompt_.SetParentWindow(frame_.get());

    connection_ =
        std::make_unique<ServerSession>(*settings_, paths_, session_,
                                        SessionPorts{.boxes = *boxes_,
                                                     .status = *frame_,
                                                     .rooms = frame_->roomsList(),
                                                     .members = *membersPane_,
                                                     .encoder = encoder_->connectionPort(),
                                                     .cams = roomMembers_,
                                                     .logOnPrompt = logOnPrompt_});
    // From here on, what the buddy book, the buddy pane and the frame send through the relay has
    // the connection as its target.
    sender_.Bind(*connection_);
    peers_ = std::make_unique<PeerChatWindowList>(*boxes_);
    dispatcher_ = std::make_unique<ServerDispatcher>(*settings_, paths_, session_,
                                                     DispatchPorts{.rooms = frame_->roomsList(),
                                                                   .members = *membersPane_,
                                                                   .buddies = *buddyPane_,
                                                                   .buddyLists = buddyBook_,
                                                                   .roomChat = frame_->roomChat(),
                                                                   .cams = roomMembers_,
                                                                   .columns = *frame_,
                                                                   .peers = *peers_,
                                                                   .boxes = *boxes_,
                                                                   .sender = sender_,
                                                                   .logOn = *connection_,
                                                                   .names = connection_->names()});
    dispatcher_->SetMainWindow(frame_.get());
    notifications_ = std::make_unique<DesktopNotifications>();
    attention_ = std::make_unique<Attention>(
        *settings_, session_, AttentionWindows{frame_.get(), frame_->roomChatDialog()},
        [this](const QString& summary, const QString& body) {
            notifications_->Show(summary, body);
        });
    // The handler uses attention_ and dispatcher_ without a null test, so it is set only after
    // both are made.
    connection_->socket().SetMessageHandler([this](std::string_view text) {
        attention_->OnServerMessage(text);
        dispatcher_->DispatchServerMessage(text);
    });
    QObject::connect(connection_.get(), &ServerSession::connectionClosed, dispatcher_.get(),
                     &ServerDispatcher::OnConnectionClosed);
    frame_->FollowConnection(*connection_, *dispatcher_);
    // With the frame as context, the lambda is disconnected when the frame is destroyed, which
    // happens before the members pane, declared earlier, goes.
    QObject::connect(membersPane_.get(), &CMembersPane::complaintRequested, frame_.get(),
                     [this](const QString& name) { PostComplaint(name, sender_, *boxes_); });
    document_ = std::make_unique<CYarnletDoc>(*connection_);
    // The lists are reached through the frame and both panes, so all three must exist by now.
    ApplyColourTheme();
}

// Defined here, where the forward-declared classes are complete, because the unique_ptr members
// need the full types to delete their objects. Members go in reverse order of declaration: the
// attention object and the dispatcher before the connection, and the connection before the encoder
// and the frame it refers to. Moving a declaration changes this order.
ClientWiring::~ClientWiring() = default;

void ClientWiring::ActivateWebView() {
    frame_->SetActiveView(frame_->webView());
    frame_->webView()->setFocus();
}

// Setting the style sheet polishes every widget again, which gives the lists back the
// colours they were polished with: theirs are applied after it.
void ClientWiring::SetDialogColours() {
    qApp->setStyleSheet(DialogStyleSheet(ThemeNamed(settings_->theme())));
    ApplyListColours();
}

// The dialogs keep the colours they were given at start: setting the application's style
// sheet once more during the run would polish every widget again and lose the fonts they
// inherit (the lists' headers would fall back to the application font).
void ClientWiring::ApplyColourTheme() {
    ApplyListColours();
}

// The leading :: reaches the free function of the same name; without it, lookup would stop at this
// member.
void ClientWiring::ApplyListColours() {
    ::ApplyListColours(ThemeNamed(settings_->theme()),
                       ThemedLists{frame_->roomsPane()->roomsList(), membersPane_->membersList(),
                                   buddyPane_->buddyTree()});
}

void ClientWiring::OpenDocumentFile() {
    const QString file = AskForFileToOpen(frame_.get());
    // An empty name ends the action silently; the box appears only when a named file fails to
    // open.
    if (!file.isEmpty() && !CYarnletDoc::OnOpenDocument(file)) {
        boxes_->Show(OpenDocumentFailedBox(frame_.get()));
    }
}
