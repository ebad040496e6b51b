#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <memory>

#include "app/client_wiring.h"
#include "app/main_frame.h"
#include "chat/chat_edit.h"
#include "chat/room_chat_dlg.h"
#include "panes/buddy_list_pane.h"
#include "panes/caption_static.h"
#include "panes/info_list_ctrl.h"
#include "panes/members_pane.h"
#include "panes/rooms_pane.h"
#include "session/file_paths.h"
#include "session/line_file.h"
#include "session/server_session.h"
#include "tests/support/recording_box_service.h"
#include "webcam/cam_registry.h"
#include "webcam/cam_wnd.h"
#include "webcam/yarnlet_view.h"

// One whole client, its main window shown, with a working folder, settings file and data
// folder of its own; it logs on to the server on 127.0.0.1 (or the given server address) with
// the given credentials line, from its own local address, and broadcasts the given test
// picture and a test tone on that address and the given port, where it also looks for the
// other members' broadcasts. Boxes are recorded and answered by the script in boxes.
class OvaloClient {
  public:
    static constexpr int kWaitMs = 10000;

    // Port 0 broadcasts on a port the system picks, which no other member finds.
    OvaloClient(const QByteArray& credentials, quint16 serverPort,
                const QString& localAddress = QStringLiteral("127.0.0.1"), quint16 camPort = 0,
                const QString& videoInput = QStringLiteral("videotestsrc is-live=true"),
                const QString& serverAddress = QStringLiteral("127.0.0.1")) {
        line_file::WriteLines(folder_.filePath(QStringLiteral("hosts.txt")), {serverAddress});
        line_file::WriteLines(folder_.filePath(QStringLiteral("username.txt")),
                              {QString::fromUtf8(credentials)});
        WriteSettings(serverPort, localAddress, camPort, videoInput);
        wiring_ =
            std::make_unique<ClientWiring>(ClientPlace{settingsFile(), folder_.path(), &boxes});
        frame().resize(1500, 900);
        frame().show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&frame()));
    }

    bool LogOn() {
        wiring_->connection().ConnectAndLogOn();
        return QTest::qWaitFor([this] { return wiring_->session().online; }, kWaitMs);
    }

    // The "Log_Off" command of the "&Connect" menu, with the menu's enabling rules applied.
    void LogOffFromTheMenu() {
        ChooseFromTheMenu(QStringLiteral("&Connect"), QStringLiteral("Log_Off"));
    }

    // An entry of a menu of the menu bar, with the menu's enabling rules applied.
    void ChooseFromTheMenu(const QString& menu, const QString& entry) {
        for (QAction* title : frame().menuBar()->actions()) {
            if (title->text() == menu) {
                emit title->menu()->aboutToShow();
                TriggerEntry(title->menu(), entry);
            }
        }
    }

    void CreateRoom(const QString& name) {
        QTest::keyClicks(frame().roomsPane()->roomNameBox(), name);
        QTest::mouseClick(frame().roomsPane()->createButton(), Qt::LeftButton);
    }

    void DoubleClickRoom(const QString& name) {
        CInfoListCtrl* list = frame().roomsPane()->roomsList();
        const QPoint centre = RowCentre(list, name);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, centre);
    }

    // Types a line in the room chat window and sends it with Enter.
    void Say(const QString& line) {
        QTest::keyClicks(chat()->input(), line);
        QTest::keyClick(chat()->input(), Qt::Key_Return);
    }

    // Selects the member's row with a click and chooses "Add buddy to list" in the menu that
    // a right click in the members list opens.
    void AddMemberAsBuddy(const QString& name) {
        CInfoListCtrl* list = wiring_->membersPane().membersList();
        const QPoint centre = RowCentre(list, name);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre);
        QTimer::singleShot(0, [] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                TriggerEntry(menu, QStringLiteral("Add buddy to list"));
                menu->close();
            }
        });
        QContextMenuEvent request(QContextMenuEvent::Mouse, centre,
                                  list->viewport()->mapToGlobal(centre));
        QApplication::sendEvent(list->viewport(), &request);
    }

    CamRegistry& cams() const { return frame().camView()->camRegistry(); }
    QString encoderStatus() const { return frame().encoderPane()->text(); }
    QStringList rooms() const { return frame().roomsPane()->roomsList()->RowTexts(); }
    QStringList members() const { return wiring_->membersPane().membersList()->RowTexts(); }
    QString membersCaption() const { return wiring_->membersPane().membersCaption()->text(); }
    QString history() const { return chat()->history()->toPlainText(); }
    bool chatShown() const { return chat()->isVisible(); }
    QStringList onlinePals() const { return Children(wiring_->buddyPane().onlineGroup()); }
    QStringList offlinePals() const { return Children(wiring_->buddyPane().offlineGroup()); }
    QStringList watchers() const {
        const FilePaths paths(wiring_->settings(), folder_.path());
        return line_file::ReadLines(paths.watcherFile(wiring_->session().userName))
            .value_or(QStringList());
    }

    RecordingBoxService boxes;

  private:
    QString settingsFile() const { return folder_.filePath(QStringLiteral("ovalo.ini")); }

    void WriteSettings(quint16 serverPort, const QString& localAddress, quint16 camPort,
                       const QString& videoInput) const {
        QSettings ini(settingsFile(), QSettings::IniFormat);
        ini.setValue(setting_keys::kServerPort, serverPort);
        ini.setValue(setting_keys::kLocalAddress, localAddress);
        ini.setValue(setting_keys::kEncoderPort, camPort);
        ini.setValue(setting_keys::kCamStreamPort, camPort);
        ini.setValue(setting_keys::kVideoInput, videoInput);
        ini.setValue(setting_keys::kAudioInput, QStringLiteral("audiotestsrc is-live=true"));
        ini.setValue(setting_keys::kDataFolder, folder_.filePath(QStringLiteral("data")));
        ini.setValue(setting_keys::kWatcherListDelayMs, 10);
    }

    CMainFrame& frame() const { return wiring_->mainWindow(); }
    CRoomChatDlg* chat() const { return frame().roomChatDialog(); }

    static QPoint RowCentre(CInfoListCtrl* list, const QString& text) {
        const int row = int(list->RowTexts().indexOf(text));
        return list->visualRect(list->model()->index(row, 0)).center();
    }

    static void TriggerEntry(QMenu* menu, const QString& text) {
        for (QAction* action : menu->actions()) {
            if (action->text() == text) {
                action->trigger();
            }
        }
    }

    static QStringList Children(const QTreeWidgetItem* group) {
        QStringList texts;
        for (int i = 0; i < group->childCount(); ++i) {
            texts << group->child(i)->text(0);
        }
        return texts;
    }

    QTemporaryDir folder_;
    std::unique_ptr<ClientWiring> wiring_;
};
