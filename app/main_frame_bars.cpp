/*
 * Builds the bars around the main window's columns: status panes, browser toolbar, busy animation
 * and address box. Browser buttons hand their CWebBrowserView method to RouteWebCommand, which
 * looks at activeView_ when the button is pressed. The web view is therefore not needed while the
 * bars are built, only before the first command. CreateToolBar has to run before CreateAddressBar,
 * whose toolbar break puts the address on a row of its own. OnToolbarDropDown also needs the
 * favoritesMenu_ that CreateMenus makes.
 */
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QToolBar>

#include "app/busy_animation.h"
#include "app/drop_down_tool_button.h"
#include "app/main_frame.h"
#include "app/toolbar_icons.h"
#include "web/web_browser_view.h"

namespace {
constexpr int kButtonMinimumWidth = 50;
constexpr int kButtonMaximumWidth = 150;
constexpr int kAddressBoxWidth = 200;

// Plain text keeps a name containing markup characters from being rendered as rich text. The
// minimum width is taken once, from the first text: a size hint of 40 gives 48, and shorter texts
// set later cannot shrink the pane below that. The label has no parent until the status bar adopts
// it.
QLabel* StatusPane(const QString& text) {
    auto* pane = new QLabel(text);
    pane->setTextFormat(Qt::PlainText);
    pane->setFrameShape(QFrame::Panel);
    pane->setFrameShadow(QFrame::Sunken);
    pane->setMinimumWidth(pane->sizeHint().width() + 8);
    return pane;
}

// Splits the prompt at its first line break: "Goes back one step.\nBack" gives the status tip
// "Goes back one step." and the tool tip "Back". Without a break indexOf returns -1, left(-1)
// returns the whole prompt, and the tool tip stays the action's own text.
void SetPrompt(QAction* action, const QString& prompt) {
    const qsizetype lineBreak = prompt.indexOf(QLatin1Char('\n'));
    action->setStatusTip(prompt.left(lineBreak));
    if (lineBreak >= 0) {
        action->setToolTip(prompt.mid(lineBreak + 1));
    }
}
}  // namespace

void CMainFrame::CreateStatusBar() {
    networkPane_ = StatusPane(QStringLiteral("OffLine"));
    encoderPane_ = StatusPane(QStringLiteral("Encoder off"));
    whoAndWherePane_ = StatusPane(QString());
    // An explicit hide is needed: otherwise the empty pane would appear together with the status
    // bar.
    whoAndWherePane_->hide();
    // Permanent widgets are not covered by temporary messages, such as the status tips of the
    // commands.
    statusBar()->addPermanentWidget(networkPane_);
    statusBar()->addPermanentWidget(encoderPane_);
    statusBar()->addPermanentWidget(whoAndWherePane_);
}

QAction* CMainFrame::AddWebCommand(const QString& text, const QString& prompt,
                                   void (CWebBrowserView::*command)(), const QKeySequence& keys) {
    QAction* action =
        toolBar_->addAction(text, this, [this, command] { RouteWebCommand(command); });
    SetPrompt(action, prompt);
    if (!keys.isEmpty()) {
        action->setShortcut(keys);
        // Also while the toolbar is hidden.
        addAction(action);
    }
    return action;
}

// With another view active, the command is not run: the press only calls SetActiveView. Back
// pressed in the cam view thus goes back no page until it is pressed again with the web view
// active.
void CMainFrame::RouteWebCommand(void (CWebBrowserView::*command)()) {
    if (activeView_ != webView_) {
        SetActiveView(webView_);
        return;
    }
    (webView_->*command)();
}

void CMainFrame::CreateToolBar() {
    toolBar_ = addToolBar(QStringLiteral("Toolbar"));
    toolBar_->setObjectName(QStringLiteral("browserToolBar"));
    toolBar_->setMovable(false);
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolBar_->setIconSize(QSize(30, 20));

    AddWebCommand(QStringLiteral("Back"), QStringLiteral("Goes back one step.\nBack"),
                  &CWebBrowserView::GoBack, QKeySequence(Qt::ALT | Qt::Key_Left))
        ->setIcon(ToolbarIcon(ToolbarImage::Back));
    AddWebCommand(QStringLiteral("Forward"), QStringLiteral("Goes forward one step.\nForward"),
                  &CWebBrowserView::GoForward, QKeySequence(Qt::ALT | Qt::Key_Right))
        ->setIcon(ToolbarIcon(ToolbarImage::Forward));
    AddWebCommand(QStringLiteral("Stop"), QStringLiteral("Stops opening a file.\nStop"),
                  &CWebBrowserView::StopLoading)
        ->setIcon(ToolbarIcon(ToolbarImage::Stop));
    AddWebCommand(QStringLiteral("Refresh"),
                  QStringLiteral("Refreshes the contents of the current page.\nRefresh"),
                  &CWebBrowserView::Refresh, QKeySequence(Qt::Key_F5))
        ->setIcon(ToolbarIcon(ToolbarImage::Refresh));
    AddWebCommand(QStringLiteral("Home"), QStringLiteral("Opens your start page.\nStart Page"),
                  &CWebBrowserView::GoHome, QKeySequence(Qt::ALT | Qt::Key_Home))
        ->setIcon(ToolbarIcon(ToolbarImage::Home));
    AddWebCommand(QStringLiteral("Search"),
                  QStringLiteral("Opens your search page.\nSearch the Internet"),
                  &CWebBrowserView::GoSearch)
        ->setIcon(ToolbarIcon(ToolbarImage::Search));

    auto* favorites =
        new QAction(ToolbarIcon(ToolbarImage::Favorites), QStringLiteral("Favorites"), this);
    // The button's main part only activates the web view; the menu opens through dropDownPressed.
    connect(favorites, &QAction::triggered, this, [this] {
        if (activeView_ != webView_) {
            SetActiveView(webView_);
        }
    });
    favoritesButton_ = new DropDownToolButton(toolBar_);
    favoritesButton_->setDefaultAction(favorites);
    // The toolbar did not make this button itself, so style and icon size are copied to it by
    // hand.
    favoritesButton_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    favoritesButton_->setIconSize(toolBar_->iconSize());
    favoritesButton_->setAutoRaise(true);
    connect(favoritesButton_, &DropDownToolButton::dropDownPressed, this,
            &CMainFrame::OnToolbarDropDown);
    toolBar_->addWidget(favoritesButton_);

    AddWebCommand(QStringLiteral("Print"), QStringLiteral("Prints this document.\nPrint"),
                  &CWebBrowserView::Print)
        ->setIcon(ToolbarIcon(ToolbarImage::Print));
    gotoAction_ = toolBar_->addAction(ToolbarIcon(ToolbarImage::Cam), QStringLiteral("Goto Cam"),
                                      this, &CMainFrame::ToggleWebAndCam);
    // There is no line break here, so the tool tip remains "Goto Cam".
    SetPrompt(gotoAction_, QStringLiteral("Go back to chatting window"));

    // Runs after the last addition so that the limits reach the hand-made Favorites button too.
    for (QAction* action : toolBar_->actions()) {
        if (QWidget* button = toolBar_->widgetForAction(action)) {
            button->setMinimumWidth(kButtonMinimumWidth);
            button->setMaximumWidth(kButtonMaximumWidth);
        }
    }

    // A separate bar, so View > Toolbar, which hides only toolBar_, leaves the animation visible.
    animationBar_ = addToolBar(QStringLiteral("Busy"));
    animationBar_->setMovable(false);
    busy_ = new BusyAnimation(animationBar_);
    animationBar_->addWidget(busy_);
}

void CMainFrame::CreateAddressBar() {
    addToolBarBreak();
    addressBar_ = addToolBar(QStringLiteral("Address"));
    addressBar_->setMovable(false);
    auto* label = new QLabel(QStringLiteral("Address"), addressBar_);
    label->setContentsMargins(4, 0, 6, 0);
    addressBar_->addWidget(label);
    addressBox_ = new QComboBox(addressBar_);
    addressBox_->setEditable(true);
    // Pressing Enter does not add the typed text to the list.
    addressBox_->setInsertPolicy(QComboBox::NoInsert);
    addressBox_->setMinimumWidth(kAddressBoxWidth);
    addressBox_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    addressBox_->installEventFilter(this);
    // activated reports a user's choice only, so code that changes the current entry does not
    // trigger it.
    connect(addressBox_, &QComboBox::activated, this, &CMainFrame::OnAddressSelected);
    addressBar_->addWidget(addressBox_);
}

void CMainFrame::OnToolbarDropDown() {
    SetActiveView(webView_);
    ShowWebColumn();
    const QPoint corner = favoritesButton_->mapToGlobal(favoritesButton_->rect().bottomLeft());
    // bottomLeft() lies on the button's last pixel row: for a height of 44 that is y = 43, and
    // adding 1 puts the menu just below. popup returns at once, without waiting for a choice.
    favoritesMenu_->popup(corner + QPoint(0, 1));
}
