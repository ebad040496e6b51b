#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

#include "app/favorites_menu.h"
#include "app/main_frame.h"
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

void Run(const std::function<void()>& action) {
    if (action) {
        action();
    }
}

QAction* AddGreyed(QMenu* menu, const QString& text) {
    QAction* action = menu->addAction(text);
    action->setEnabled(false);
    return action;
}
}  // namespace

void CMainFrame::CreateMenus() {
    CreateFileMenu();
    CreateViewMenu();
    favoritesMenu_ = menuBar()->addMenu(QStringLiteral("F&avorites"));
    connect(favoritesMenu_, &QMenu::triggered, this,
            [this](QAction* entry) { OnFavoriteCommand(FavoriteCommand(*entry)); });
    CreateConnectMenu();
    CreateOptionsMenu();
    menuBar()->addAction(QString())->setEnabled(false);
    CreateHelpMenu();
}

void CMainFrame::CreateFileMenu() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    QAction* open = file->addAction(QStringLiteral("&Open..."), this, &CMainFrame::OnOpen);
    open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    open->setStatusTip(QStringLiteral("Opens a document in this window."));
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
    bars->setChecked(true);
    connect(bars, &QAction::toggled, this, [this](bool shown) { toolBar_->setVisible(shown); });
    QAction* status = view->addAction(QStringLiteral("&Status Bar"));
    status->setCheckable(true);
    status->setChecked(true);
    connect(status, &QAction::toggled, statusBar(), &QWidget::setVisible);
}

void CMainFrame::CreateConnectMenu() {
    QMenu* connectMenu = menuBar()->addMenu(QStringLiteral("&Connect"));
    logOnAction_ =
        connectMenu->addAction(QStringLiteral("Log_On"), this, [this] { Run(actions_.logOn); });
    logOffAction_ =
        connectMenu->addAction(QStringLiteral("Log_Off"), this, [this] { Run(actions_.logOff); });
    connect(connectMenu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandStates);
}

void CMainFrame::CreateOptionsMenu() {
    QMenu* options = menuBar()->addMenu(QStringLiteral("&Options"));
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
    QAction* muteCams = options->addAction(QStringLiteral("&Mute All Cameras"));
    muteCams->setCheckable(true);
    connect(muteCams, &QAction::toggled, this,
            [this](bool muted) { camView_->camRegistry().SetAllCamsMuted(muted); });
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
    addAction(newDocument);
}

void CMainFrame::UpdateCommandStates() {
    logOnAction_->setEnabled(!session_.online);
    logOffAction_->setEnabled(session_.online);
    const EncoderRunState state =
        actions_.encoderRunState ? actions_.encoderRunState() : EncoderRunState::Stopped;
    const bool stopped = state == EncoderRunState::Stopping || state == EncoderRunState::Stopped;
    startEncoderAction_->setEnabled(stopped);
    stopEncoderAction_->setEnabled(!stopped);
}

void CMainFrame::OnOpen() {
    if (activeView_ == webView_) {
        webView_->Open();
        return;
    }
    Run(actions_.openDocument);
}

void CMainFrame::OnGetUpdate() {
    if (OpenInExternalBrowser(settings_.browsers(), settings_.updatesPage())) {
        return;
    }
    BoxRequest box;
    box.text = kNoBrowserText;
    box.owner = this;
    boxes_.Show(box);
}
