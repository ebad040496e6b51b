#pragma once

#include <QDialog>

#include "session/ui_ports.h"

class BoxService;
class LogOnFile;
class QLineEdit;

// The log-on dialog "Password and Username": OK writes the user name and password as the
// log-on file's one line and keeps the line for this log-on, also when the file cannot be
// written. Cancel and Escape reject it; its close box ends it with kClosed.
class CLogOnDlg : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kClosed = 2;

    CLogOnDlg(const LogOnFile& logOnFile, BoxService& boxes, QWidget* parent = nullptr);

    void accept() override;
    const QByteArray& credentialsLine() const { return credentialsLine_; }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    const LogOnFile& logOnFile_;
    BoxService& boxes_;
    QLineEdit* userNameBox_;
    QLineEdit* passwordBox_;
    QByteArray credentialsLine_;
};

// Shows a new log-on dialog, with empty boxes, each time the session asks for a log-on.
class LogOnDialogPrompt : public LogOnPrompt {
  public:
    LogOnDialogPrompt(const LogOnFile& logOnFile, BoxService& boxes)
        : logOnFile_(logOnFile), boxes_(boxes) {}

    void SetParentWindow(QWidget* parent) { parent_ = parent; }
    LogOnAnswer AskForLogOn() override;

  private:
    const LogOnFile& logOnFile_;
    BoxService& boxes_;
    QWidget* parent_ = nullptr;
};
