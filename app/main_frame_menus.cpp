/*
 * Builds the menu bar and the window-wide shortcuts, and carries out their commands. A command
 * goes to the web view through RouteWebCommand, to a method of the frame, or to a callback in
 * actions_ through Run. UpdateCommandStates works out the enabled state of the log-on and encoder
 * entries afresh whenever the Connect or Options menu is about to open. It uses action pointers
 * that CreateConnectMenu and CreateOptionsMenu store, so both must have run before it is called.
 */
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>

#include "app/favorites_menu.h"
#include "app/info_tab_ctrl.h"
#include "app/main_frame.h"
#include "chat/room_chat_dlg.h"
#include "session/box_service.h"
#include "session/session_state.h"
#include "session/settings.h"
#include "web/external_browser.h"
#include "web/web_browser_view.h"
#include "webcam/cam_registry.h"
#include "webcam/yarnlet_view.h"

namespace {
const QString kNoBrowserText =
    QStringLiteral("Your browser is unregognized please goto:   for updates");

// Callbacks in FrameActions may be left empty. Calling an empty std::function would throw
// std::bad_function_call; here the command simply does nothing.
void Run(const std::function<void()>& action) {
    if (action) {
        action();
    }
}

// UpdateCommandStates does not touch such an entry, so it stays grey.
QAction* AddGreyed(QMenu* menu, const QString& text) {
    QAction* action = menu->addAction(text);
    action->setEnabled(false);
    return action;
}
}  // namespace

void CMainFrame::CreateMenus() {
    CreateFileMenu();
    CreateViewMenu();
    // The menu starts empty and has to exist before BuildFavoritesMenu runs. The connection is
    // made on the menu rather than on its entries: QMenu::triggered also reports entries added
    // later and those in submenus, so refilling the menu needs no new connection.
    favoritesMenu_ = menuBar()->addMenu(QStringLiteral("F&avorites"));
    connect(favoritesMenu_, &QMenu::triggered, this,
            [this](QAction* entry) { OnFavoriteCommand(FavoriteCommand(*entry)); });
    CreateConnectMenu();
    CreateOptionsMenu();
    // A blank, disabled entry separates Options from Help.
    menuBar()->addAction(QString())->setEnabled(false);
    CreateHelpMenu();
}

void CMainFrame::CreateFileMenu() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    QAction* open = file->addAction(QStringLiteral("&Open..."), this, &CMainFrame::OnOpen);
    open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    open->setStatusTip(QStringLiteral("Opens a document in this window."));
    // Takes the same route as the toolbar's Print: while another view is active, it only switches
    // to the web view.
    QAction* print = file->addAction(QStringLiteral("&Print..."), this,
                                     [this] { RouteWebCommand(&CWebBrowserView::Print); });
    print->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    print->setStatusTip(QStringLiteral("Prints this document."));
    file->addAction(QStringLiteral("&Close"), this, &QWidget::close);
}

void CMainFrame::CreateViewMenu() {
    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    QAction* bars = view->addAction(QStringLiteral("&Toolbar"));
    bars->setCheckable(true);
    // Checked before the connection is made, so this initial state does not call setVisible.
    bars->setChecked(true);
    connect(bars, &QAction::toggled, this, [this](bool shown) { toolBar_->setVisible(shown); });
    QAction* status = view->addAction(QStringLiteral("&Status Bar"));
    status->setCheckable(true);
    status->setChecked(true);
    connect(status, &QAction::toggled, statusBar(), &QWidget::setVisible);
    view->addSeparator();
    QAction* roomChat =
        view->addAction(QStringLiteral("&Room Chat"), this, &CMainFrame::ShowRoomChat);
    roomChat->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    roomChat->setStatusTip(QStringLiteral("Shows the room chat window."));
}

void CMainFrame::ShowRoomChat() {
    roomChat_->ShowChatWindow();
}

void CMainFrame::CreateConnectMenu() {
    QMenu* connectMenu = menuBar()->addMenu(QStringLiteral("&Connect"));
    logOnAction_ =
        connectMenu->addAction(QStringLiteral("Log_On"), this, [this] { Run(actions_.logOn); });
    logOffAction_ =
        connectMenu->addAction(QStringLiteral("Log_Off"), this, [this] { Run(actions_.logOff); });
    // Refreshing just before the menu appears means that changes in the session need not be
    // reported to the menu.
    connect(connectMenu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandStates);
}

void CMainFrame::CreateOptionsMenu() {
    QMenu* options = menuBar()->addMenu(QStringLiteral("&Options"));
    // Start and Stop are stored because their state depends on the encoder; Configure Encoder is
    // available in every state.
    startEncoderAction_ = options->addAction(QStringLiteral("&Start Encoder"), this,
                                             [this] { Run(actions_.startEncoder); });
    options->addAction(QStringLiteral("Configure E&ncoder"), this,
                       [this] { Run(actions_.configureEncoder); });
    stopEncoderAction_ = options->addAction(QStringLiteral("S&top Encoder"), this,
                                            [this] { Run(actions_.stopEncoder); });
    options->addAction(QStringLiteral("&Get Update"), this, &CMainFrame::OnGetUpdate);
    AddGreyed(options, QStringLiteral("Lock Room Permanently"))
        ->setStatusTip(QStringLiteral("Disallow request from other users to join your room"));
    options->addAction(QStringLiteral("R&egister"), this, &CMainFrame::LaunchSignUp);
    options->addSeparator();
    QAction* muteCams = options->addAction(QStringLiteral("&Mute All Cameras"));
    muteCams->setCheckable(true);
    // toggled passes the new check mark, so ticking mutes all cams and unticking unmutes them.
    // camView_ is read only at that moment and may be created after the menus.
    connect(muteCams, &QAction::toggled, this,
            [this](bool muted) { camView_->camRegistry().SetAllCamsMuted(muted); });
    options->addAction(QStringLiteral("&Preferences..."), this,
                       [this] { Run(actions_.preferences); });
    connect(options, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandStates);
}

void CMainFrame::CreateHelpMenu() {
    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->addAction(QStringLiteral("&About Ovalo"), this, [this] { Run(actions_.about); });
}

void CMainFrame::CreateAccelerators() {
    auto* newDocument = new QAction(this);
    newDocument->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    connect(newDocument, &QAction::triggered, this, [this] { Run(actions_.newDocument); });
    // Being a child of the window is not enough: a shortcut works only once its action is added to
    // a widget. This one appears in no menu.
    addAction(newDocument);
}

void CMainFrame::CreateKeyboardShortcuts() {
    auto* address = new QAction(this);
    address->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_L), QKeySequence(Qt::Key_F6)});
    connect(address, &QAction::triggered, this, &CMainFrame::FocusAddressBox);
    addAction(address);
    auto* nextPage = new QAction(this);
    nextPage->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab));
    connect(nextPage, &QAction::triggered, this, [this] { ShowOtherInfoPage(1); });
    addAction(nextPage);
    auto* previousPage = new QAction(this);
    // Qt reports Shift+Tab as Key_Backtab, so a sequence with Key_Tab would not match here.
    previousPage->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab));
    connect(previousPage, &QAction::triggered, this, [this] { ShowOtherInfoPage(-1); });
    addAction(previousPage);
}

void CMainFrame::FocusAddressBox() {
    addressBox_->setFocus(Qt::ShortcutFocusReason);
    // With everything selected, typing replaces the old address. lineEdit() is non-null only
    // because CreateAddressBar made the box editable.
    addressBox_->lineEdit()->selectAll();
}

// Steps through the tabs and wraps at both ends. With 3 tabs, index 2 and step 1 give (2 + 1 + 3)
// % 3 = 0; index 0 and step -1 give (0 - 1 + 3) % 3 = 2. Adding count keeps the left side from
// going negative, as C++ would then return a negative remainder. The check on count prevents a
// modulo by zero.
void CMainFrame::ShowOtherInfoPage(int step) {
    QTabBar* tabs = infoTabs()->tabBar();
    const int count = tabs->count();
    if (count > 0) {
        tabs->setCurrentIndex((tabs->currentIndex() + step + count) % count);
    }
}

void CMainFrame::UpdateCommandStates() {
    logOnAction_->setEnabled(!session_.online);
    // While it tries to log on again by itself, Log_Off ends the tries.
    logOffAction_->setEnabled(session_.online || session_.reconnecting);
    // Without a callback the encoder counts as stopped. Stopping counts as stopped too, so exactly
    // one of Start and Stop is enabled at a time.
    const EncoderRunState state =
        actions_.encoderRunState ? actions_.encoderRunState() : EncoderRunState::Stopped;
    const bool stopped = state == EncoderRunState::Stopping || state == EncoderRunState::Stopped;
    startEncoderAction_->setEnabled(stopped);
    stopEncoderAction_->setEnabled(!stopped);
}

// Open follows the active view: the web view opens a page itself, any other view leaves it to the
// openDocument callback.
void CMainFrame::OnOpen() {
    if (activeView_ == webView_) {
        webView_->Open();
        return;
    }
    Run(actions_.openDocument);
}

void CMainFrame::OnGetUpdate() {
    // The message box is only the fallback for when no external browser could be opened.
    if (OpenInExternalBrowser(settings_.browsers(), settings_.updatesPage())) {
        return;
    }
    BoxRequest box;
    box.text = kNoBrowserText;
    box.owner = this;
    boxes_.Show(box);
}
