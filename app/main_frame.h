#pragma once

#include <QKeySequence>
#include <QMainWindow>
#include <QStringList>
#include <memory>

#include "app/frame_actions.h"
#include "session/ui_ports.h"
#include "web/browsing_frame.h"
#include "webcam/cam_player.h"

class BoxService;
class BusyAnimation;
class CAdview;
class CInfoTabCtrl;
class CRoomChatDlg;
class CSplitter;
class CWebBrowserView;
class CYarnletView;
class CYarnletViewHost;
class DropDownToolButton;
class FilePaths;
class MessageSender;
class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QToolBar;
class RoomsPane;
class ServerDispatcher;
class ServerSession;
class Settings;
class SignUpLauncher;
struct SessionState;

// The pages of the information tab control that other parts of the program build. They
// stay the caller's: the frame shows them in its tab control but does not delete them.
struct InfoPageWidgets {
    QWidget* membersPage = nullptr;
    QWidget* buddyPage = nullptr;
    // The members list that joining and creating a room empty and caption.
    MembersList* members = nullptr;
    // The cam grid that joining a room closes; null: the frame's own grid.
    CamGrid* cams = nullptr;
};

// The main window: browser toolbar, busy animation and address box, status panes, menus,
// and the three columns (information tabs, cam grid, web browser).
class CMainFrame : public QMainWindow,
                   public StatusPanes,
                   public ColumnSwitch,
                   public BrowsingFrame {
    Q_OBJECT
  public:
    // makeCamPlayer makes the players of the cam column's camera windows.
    CMainFrame(const Settings& settings, const FilePaths& paths, const SessionState& session,
               MessageSender& sender, BoxService& boxes, InfoPageWidgets pages,
               CamPlayerMaker makeCamPlayer, FrameActions actions, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // Shows the window maximised. Its restored size fits the screen's available area with
    // room for a window manager's frame.
    void ShowMaximized();

    void SetNetworkStatus(const QString& text, int width) override;
    void SetEncoderStatus(const QString& text, int width) override;
    // The pane after the network and encoder panes: the user's name and room
    // ("alice in Lounge", "alice"), hidden while offline.
    void ShowWhoAndWhere();
    // Keeps that pane up to date as the connection and the room change, and notes in the
    // room chat history when a lost connection is being logged on again and when it is back.
    void FollowConnection(const ServerSession& connection, const ServerDispatcher& dispatcher);
    // Re-reads and applies the settings the window and its parts follow; run at creation
    // and after the Preferences dialog's OK.
    void ApplySettings();

    void ToggleWebAndCam() override;
    bool webColumnShown() const override { return webColumnShown_; }

    void ShowWebColumn() override;
    void SetActiveView(QWidget* view) override;
    QWidget* activeView() const { return activeView_; }

    void StartBusyAnimation();
    void ShowPageAddress(const QString& address);
    void OnAddressEntered();
    void OnAddressSelected(int index);
    void OnToolbarDropDown();
    void OnGetUpdate();
    void LaunchSignUp();
    // Empties the Favorites popup and fills it from the Favorites folder.
    void BuildFavoritesMenu();
    // Shows the Favorites entry of the command in the web view.
    void OnFavoriteCommand(int command);
    // The address of each Favorites entry, in command order.
    const QStringList& favoriteUrls() const { return favoriteUrls_; }
    // Applies the enabling rules of the commands.
    void UpdateCommandStates();

    RoomsList& roomsList();
    RoomChatWindow& roomChat();
    CamGrid& camGrid();
    CRoomChatDlg* roomChatDialog() const { return roomChat_.get(); }
    RoomsPane* roomsPane() const { return roomsPane_; }
    CInfoTabCtrl* infoTabs() const;
    CWebBrowserView* webView() const { return webView_; }
    CYarnletView* camView() const { return camView_; }
    CSplitter* outerSplitter() const { return outer_; }
    QToolBar* browserToolBar() const { return toolBar_; }
    QAction* gotoAction() const { return gotoAction_; }
    DropDownToolButton* favoritesButton() const { return favoritesButton_; }
    QMenu* favoritesMenu() const { return favoritesMenu_; }
    QComboBox* addressBox() const { return addressBox_; }
    BusyAnimation* busyAnimation() const { return busy_; }
    QLabel* networkPane() const { return networkPane_; }
    QLabel* encoderPane() const { return encoderPane_; }
    QLabel* whoAndWherePane() const { return whoAndWherePane_; }
    QAction* startEncoderAction() const { return startEncoderAction_; }
    QAction* stopEncoderAction() const { return stopEncoderAction_; }
    SignUpLauncher& signUp() { return *signUp_; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void OnCreate();
    void CreateStatusBar();
    void CreateToolBar();
    void CreateAddressBar();
    void CreateMenus();
    void CreateFileMenu();
    void CreateViewMenu();
    void CreateConnectMenu();
    void CreateOptionsMenu();
    void CreateHelpMenu();
    void CreateAccelerators();
    void CreateKeyboardShortcuts();
    void FocusAddressBox();
    void ShowOtherInfoPage(int step);
    void ShowRoomChat();
    void OnCreateClient(InfoPageWidgets pages, CamPlayerMaker makeCamPlayer);
    void BuildInfoPages(InfoPageWidgets pages);
    QAction* AddWebCommand(const QString& text, const QString& prompt,
                           void (CWebBrowserView::*command)(), const QKeySequence& keys = {});
    void RouteWebCommand(void (CWebBrowserView::*command)());
    void OnOpen();
    void TrackActiveView(QWidget* focused);
    void SetCamColumnOpen(bool open);

    const Settings& settings_;
    const FilePaths& paths_;
    const SessionState& session_;
    MessageSender& sender_;
    BoxService& boxes_;
    FrameActions actions_;

    std::unique_ptr<CRoomChatDlg> roomChat_;
    std::unique_ptr<SignUpLauncher> signUp_;
    QToolBar* toolBar_ = nullptr;
    QToolBar* animationBar_ = nullptr;
    QToolBar* addressBar_ = nullptr;
    QAction* gotoAction_ = nullptr;
    DropDownToolButton* favoritesButton_ = nullptr;
    BusyAnimation* busy_ = nullptr;
    QComboBox* addressBox_ = nullptr;
    QLabel* networkPane_ = nullptr;
    QLabel* encoderPane_ = nullptr;
    QLabel* whoAndWherePane_ = nullptr;
    QMenu* favoritesMenu_ = nullptr;
    QStringList favoriteUrls_;
    QAction* logOnAction_ = nullptr;
    QAction* logOffAction_ = nullptr;
    QAction* startEncoderAction_ = nullptr;
    QAction* stopEncoderAction_ = nullptr;
    CSplitter* outer_ = nullptr;
    CSplitter* inner_ = nullptr;
    CAdview* adview_ = nullptr;
    CYarnletView* camView_ = nullptr;
    CYarnletViewHost* camHost_ = nullptr;
    CYarnletView* lowerCamView_ = nullptr;
    CWebBrowserView* webView_ = nullptr;
    RoomsPane* roomsPane_ = nullptr;
    QWidget* activeView_ = nullptr;
    bool webColumnShown_ = true;
};
