#pragma once

#include <QDialog>
#include <deque>
#include <string>

#include "session/file_paths.h"

class BoxService;
class CSignUpSocket;
class QComboBox;
class QLineEdit;
class QPushButton;
class Settings;

// The "Registration" dialog: connects to the first reachable server of the server list
// before it shows itself, sends the sign-up request on Continue and, once the server has
// accepted the account, leaves its log-on line in the log-on file. A person may take longer
// over the form than the server keeps a connection that has not logged on: when that server
// has closed the connection, Continue connects to it again, once and silently, and then
// sends.
class CSignUpDlg : public QDialog {
    Q_OBJECT
  public:
    CSignUpDlg(const Settings& settings, BoxService& boxes, QWidget* parent = nullptr);

    // Tries the hosts of the server list in turn, then shows the dialog, connected or not.
    void ConnectToServer();

  private:
    void BuildControls();
    QLineEdit* AddEdit(const QRect& geometry, const QString& objectName);
    QPushButton* AddButton(const QString& text, const QRect& geometry, const QString& objectName);
    void AddLabel(const QString& text, const QRect& geometry);
    void AddAboutItem();
    void ShowAbout();

    void OnContinue();
    void ReconnectThenSend(const QString& account, const std::string& request);
    void SendSignUp(const QString& account, const std::string& request);
    void OnReply(bool accepted);
    void OnServerClosed();
    void ShowConnectionFailed();
    void ShowDialogBox(const QString& text);
    // The wait cursor shows while a reply is awaited or the connection is made again.
    void UpdateWaitCursor();

    const Settings& settings_;
    FilePaths paths_;
    BoxService& boxes_;
    CSignUpSocket* socket_;
    QLineEdit* userName_ = nullptr;
    QLineEdit* password_ = nullptr;
    QLineEdit* email_ = nullptr;
    QComboBox* suffix_ = nullptr;
    QString serverHost_;  // the host of the server list that accepted, once one has
    bool reconnecting_ = false;
    // The log-on line of every request still awaiting its reply, oldest first.
    std::deque<QString> awaitedAccounts_;
};
