/*
 * Builds the main window and ties its bars, views and pages together. Construction runs in two
 * stages, first the bars and the room chat window, then the splitters with their views and
 * information pages; settings and focus tracking follow because they use those objects.
 * Afterwards, the web and cam columns take turns through webColumnShown_, the address box drives
 * the web view, and activeView_ follows the keyboard focus. Session signals refresh the name and
 * room shown in the status pane.
 */
#include "app/main_frame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QStyle>

#include "app/adview.h"
#include "app/busy_animation.h"
#include "app/info_tab_ctrl.h"
#include "app/sign_up_launcher.h"
#include "app/splitter.h"
#include "chat/room_chat_dlg.h"
#include "panes/rooms_pane.h"
#include "session/file_paths.h"
#include "session/server_dispatcher.h"
#include "session/server_session.h"
#include "session/session_state.h"
#include "session/settings.h"
#include "session/wire_names.h"
#include "web/web_browser_view.h"
#include "webcam/cam_registry.h"
#include "webcam/yarnlet_view.h"
#include "webcam/yarnlet_view_host.h"

namespace {
constexpr int kInfoColumnWidth = 280;
constexpr int kInfoColumnMinimum = 100;
constexpr int kCamColumnWidth = 740;
constexpr int kCamColumnMinimum = 200;
constexpr int kInfoRowHeight = 360;
constexpr int kInfoRowMinimum = 100;
constexpr int kWebColumnStart = 1000;
// The restored window's share of the screen's available width and height.
constexpr double kRestoredShare = 0.8;

// The pane takes the given width, or more when the text needs it in this font.
void SetPaneText(QLabel& pane, const QString& text, int width) {
    pane.setText(text);
    // With a width of 80, a text 95 pixels wide and a frame of 1, needed is 95 + 2 + 8 = 105 and
    // the pane grows to 105; with a width of 120 it stays at 120.
    const int needed = pane.fontMetrics().horizontalAdvance(text) + 2 * pane.frameWidth() + 8;
    pane.setFixedWidth(std::max(width, needed));
}

// The focused widget is null when the focus leaves the program, which counts as outside.
// isAncestorOf is false for the widget itself, hence the separate comparison.
bool IsInside(const QWidget* widget, const QWidget* container) {
    return widget && container && (widget == container || container->isAncestorOf(widget));
}
}  // namespace

CMainFrame::CMainFrame(const Settings& settings, const FilePaths& paths,
                       const SessionState& session, MessageSender& sender, BoxService& boxes,
                       InfoPageWidgets pages, CamPlayerMaker makeCamPlayer, FrameActions actions,
                       QWidget* parent)
    : QMainWindow(parent),
      settings_(settings),
      paths_(paths),
      session_(session),
      sender_(sender),
      boxes_(boxes),
      actions_(std::move(actions)),
      signUp_(std::make_unique<SignUpLauncher>(*this, paths.signUpProgramCandidates())) {
    OnCreate();
    OnCreateClient(pages, std::move(makeCamPlayer));
    CreateKeyboardShortcuts();
    // Dereferences roomChat_, so it can't run before OnCreate.
    ApplySettings();
    UpdateCommandStates();
    // Connected only now that the views exist, since TrackActiveView compares the focus with each
    // of them.
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { TrackActiveView(now); });
    webView_->OnInitialUpdate();
}

// The members and buddy pages belong to the caller: they leave the tab control before the
// frame's children are deleted.
CMainFrame::~CMainFrame() {
    // QWidget's destructor closes the window, which moves the focus; by then this object is
    // no longer a CMainFrame, so the focus tracking must not run.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    // The rooms page is left out: BuildInfoPages creates it, so it is deleted with its parent.
    for (int page : {info_page::kMembersInfo, info_page::kBuddyList}) {
        if (QWidget* external = infoTabs()->page(page)) {
            external->hide();
            external->setParent(nullptr);
        }
    }
}

void CMainFrame::ShowMaximized() {
    const QRect available = screen()->availableGeometry();
    // The size the window returns to when it is no longer maximized. An available area of 1920 by
    // 1040 gives 1536 by 832, centred 192 pixels from the left and 104 from the top, so the
    // geometry must be set before maximizing.
    const QSize restored = (QSizeF(available.size()) * kRestoredShare).toSize();
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, restored, available));
    showMaximized();
}

void CMainFrame::OnCreate() {
    CreateMenus();
    CreateStatusBar();
    CreateToolBar();
    CreateAddressBar();
    roomChat_ = std::make_unique<CRoomChatDlg>(sender_, session_);
    roomChat_->PlaceBeside(this);
    BuildFavoritesMenu();
    CreateAccelerators();
}

void CMainFrame::OnCreateClient(InfoPageWidgets pages, CamPlayerMaker makeCamPlayer) {
    outer_ = new CSplitter(Qt::Horizontal, this);
    camView_ = new CYarnletView(settings_, boxes_, std::move(makeCamPlayer), nullptr);
    camHost_ = new CYarnletViewHost(camView_);
    outer_->addWidget(camHost_);
    webView_ = new CWebBrowserView(settings_, *this, outer_);
    inner_ = new CSplitter(Qt::Vertical, outer_);
    adview_ = new CAdview(inner_);
    // Built from the first cam view, which therefore has to exist already.
    lowerCamView_ = new CYarnletView(*camView_, inner_);
    // Moves the information column to the front. From here on index 0 is information, 1 is cam and
    // 2 is web, and the stretch factors below and SetCamColumnOpen rely on that order.
    outer_->insertWidget(0, inner_);

    inner_->setMinimumWidth(kInfoColumnMinimum);
    adview_->setMinimumHeight(kInfoRowMinimum);
    outer_->setStretchFactor(0, 0);
    outer_->setStretchFactor(1, 0);
    // The web column alone takes up extra width when the window is resized.
    outer_->setStretchFactor(2, 1);
    outer_->setCollapsible(1, true);
    // The cam column starts closed, at width 0.
    outer_->setSizes({kInfoColumnWidth, 0, kWebColumnStart});
    inner_->setStretchFactor(0, 0);
    inner_->setStretchFactor(1, 1);
    inner_->setSizes({kInfoRowHeight, kInfoRowHeight});
    setCentralWidget(outer_);

    connect(webView_, &CWebBrowserView::navigationStarted, this, &CMainFrame::StartBusyAnimation);
    connect(webView_, &CWebBrowserView::pageCompleted, this, &CMainFrame::ShowPageAddress);
    // Needs adview_ for the tabs and, when the caller gives no cam grid, camView_ for its
    // registry.
    BuildInfoPages(pages);
    activeView_ = webView_;
}

void CMainFrame::BuildInfoPages(InfoPageWidgets pages) {
    CInfoTabCtrl* tabs = adview_->infoTabs();
    CamGrid& cams = pages.cams ? *pages.cams : camGrid();
    roomsPane_ = new RoomsPane(sender_, *pages.members, cams, *tabs);
    // The order of these calls sets the page indexes. The destructor finds the caller's pages by
    // their info_page constants, so a page inserted or moved here must keep to those numbers.
    tabs->AddPage(QStringLiteral("Room Info"), roomsPane_);
    tabs->AddPage(QStringLiteral("Members Info"), pages.membersPage);
    tabs->AddPage(QStringLiteral("Buddy List"), pages.buddyPage);
}

void CMainFrame::SetNetworkStatus(const QString& text, int width) {
    SetPaneText(*networkPane_, text, width);
}

void CMainFrame::SetEncoderStatus(const QString& text, int width) {
    SetPaneText(*encoderPane_, text, width);
}

void CMainFrame::ShowWhoAndWhere() {
    // For user "ann" in room "Lobby" the pane reads "ann in Lobby", and without a room just "ann".
    // Offline the text stays empty and the pane is hidden.
    QString text;
    if (session_.online) {
        const auto& room = session_.room.room();
        text = room ? session_.userName + QStringLiteral(" in ") + TextFromWire(*room)
                    : session_.userName;
    }
    whoAndWherePane_->setText(text);
    whoAndWherePane_->setVisible(!text.isEmpty());
}

void CMainFrame::FollowConnection(const ServerSession& connection,
                                  const ServerDispatcher& dispatcher) {
    connect(&connection, &ServerSession::logOnSequenceEnded, this, &CMainFrame::ShowWhoAndWhere);
    connect(&connection, &ServerSession::connectionClosed, this, &CMainFrame::ShowWhoAndWhere);
    connect(&dispatcher, &ServerDispatcher::whereaboutsChanged, this, &CMainFrame::ShowWhoAndWhere);
    // With the chat window as receiver, Qt drops these connections when that window is destroyed.
    connect(&connection, &ServerSession::reconnecting, roomChat_.get(),
            &CRoomChatDlg::OnConnectionLost);
    connect(&connection, &ServerSession::reconnected, roomChat_.get(),
            &CRoomChatDlg::OnConnectionBack);
}

void CMainFrame::ApplySettings() {
    roomChat_->SetShowTimes(settings_.showTimes());
}

void CMainFrame::ToggleWebAndCam() {
    // The action names the place it leads to, so its text is the opposite of the column now shown.
    if (webColumnShown_) {
        gotoAction_->setText(QStringLiteral("Goto Web"));
        SetCamColumnOpen(true);
        webColumnShown_ = false;
        return;
    }
    SetActiveView(webView_);
    gotoAction_->setText(QStringLiteral("Goto Cam"));
    SetCamColumnOpen(false);
    webColumnShown_ = true;
}

void CMainFrame::SetCamColumnOpen(bool open) {
    const QList<int> sizes = outer_->sizes();
    const int total = sizes.value(0) + sizes.value(1) + sizes.value(2);
    const int info = sizes.value(0);
    const int cam = open ? kCamColumnWidth : 0;
    camView_->setMinimumWidth(open ? kCamColumnMinimum : 0);
    camHost_->setMinimumWidth(camView_->minimumWidth());
    // Opening from widths 280, 0, 1000 gives 280, 740, 260, and closing again gives 280, 0, 1000.
    // In a total of 900 the web share would be -120 and is held at 0. The information column keeps
    // the width the user gave it.
    outer_->setSizes({info, cam, std::max(0, total - info - cam)});
    outer_->update();
}

void CMainFrame::ShowWebColumn() {
    if (!webColumnShown_) {
        ToggleWebAndCam();
    }
}

void CMainFrame::SetActiveView(QWidget* view) {
    // Recorded before the focus moves, so a view that can't take the focus still becomes the
    // active one.
    activeView_ = view;
    if (view && !view->hasFocus()) {
        view->setFocus(Qt::OtherFocusReason);
    }
}

// Focus outside the four views, such as in the address box, or no focus at all leaves the last
// active view in place.
void CMainFrame::TrackActiveView(QWidget* focused) {
    for (QWidget* view : {static_cast<QWidget*>(webView_), static_cast<QWidget*>(adview_),
                          static_cast<QWidget*>(camView_), static_cast<QWidget*>(lowerCamView_)}) {
        if (IsInside(focused, view)) {
            activeView_ = view;
            return;
        }
    }
}

void CMainFrame::StartBusyAnimation() {
    busy_->Start();
}

void CMainFrame::ShowPageAddress(const QString& address) {
    // Changes only the edit text; pages reached by following links are not added to the box's
    // list.
    addressBox_->setEditText(address);
    busy_->StopAtFirstFrame();
}

void CMainFrame::OnAddressEntered() {
    SetActiveView(webView_);
    ShowWebColumn();
    const QString address = addressBox_->currentText();
    webView_->Navigate2(address);
    addressBox_->addItem(address);
    addressBox_->setEditText(address);
}

void CMainFrame::OnAddressSelected(int index) {
    ShowWebColumn();
    SetActiveView(webView_);
    // Uses the chosen item's own text, so the result doesn't depend on what the edit field holds
    // at this moment.
    webView_->Navigate2(addressBox_->itemText(index));
}

// A user's key presses reach the combo box, which passes them to its line edit itself.
bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == addressBox_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            OnAddressEntered();
            // Consumes the key; otherwise the combo box would handle Enter as well, after the
            // address has already been entered.
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::LaunchSignUp() {
    signUp_->LaunchSignUp();
}

RoomsList& CMainFrame::roomsList() {
    return *roomsPane_;
}

RoomChatWindow& CMainFrame::roomChat() {
    return *roomChat_;
}

// The registry is reached through camView_, so this works only once OnCreateClient has made that
// view.
CamGrid& CMainFrame::camGrid() {
    return camView_->camRegistry();
}

CInfoTabCtrl* CMainFrame::infoTabs() const {
    return adview_->infoTabs();
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    roomChat_->hide();
    event->accept();
    // Quits explicitly, so the program ends with this window even if other windows are still open.
    QCoreApplication::quit();
}
