#pragma once

#include <QWebEngineView>

class BoxService;
class Settings;

// A web view used as a child control of a dialog. It belongs to whoever holds it, not to its
// parent window. Addresses of the scheme "app:" are the program's own commands: they never
// navigate; the text after "app:" runs as OnAppCommand.
class CHtmlCtrl : public QWebEngineView {
    Q_OBJECT
  public:
    CHtmlCtrl(const Settings& settings, BoxService& boxes);

    // Makes the control a visible child of the parent with the rectangle.
    void CreateChild(const QRect& rect, QWidget* parent);

    // Whether the engine may go to the address: false for "app:" addresses, whose command
    // then runs once the engine has this answer.
    bool OnBeforeNavigate2(const QUrl& address);

  protected:
    // "home" starts an external browser on the home page; "ok" closes the parent dialog as
    // OK; other commands do nothing. Commands ignore case.
    virtual void OnAppCommand(const QString& command);

  private:
    void OpenHomePage();

    const Settings& settings_;
    BoxService& boxes_;
};
