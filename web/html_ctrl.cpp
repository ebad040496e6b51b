#include "web/html_ctrl.h"

#include <QDialog>
#include <QWebEngineSettings>

#include "session/box_service.h"
#include "session/settings.h"
#include "web/external_browser.h"

namespace {
const QString kAppPrefix = QStringLiteral("app:");
const QString kNoBrowserText = QStringLiteral("Your browser is unregognized please ");

// Hands every navigation to the control. Links into a named window open in a page without a
// view of its own, so that a mail link with a target still reaches the user's mail program.
class HtmlCtrlPage : public QWebEnginePage {
  public:
    HtmlCtrlPage(CHtmlCtrl& control, QObject* parent) : QWebEnginePage(parent), control_(control) {
        // Without this, addresses of the unknown scheme "app:" that the page's own script
        // opens never reach acceptNavigationRequest.
        settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::AllowAllUnknownUrlSchemes);
    }

  protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
        return control_.OnBeforeNavigate2(url);
    }

    QWebEnginePage* createWindow(WebWindowType) override {
        return new HtmlCtrlPage(control_, this);
    }

  private:
    CHtmlCtrl& control_;
};
}  // namespace

CHtmlCtrl::CHtmlCtrl(const Settings& settings, BoxService& boxes)
    : settings_(settings), boxes_(boxes) {
    setPage(new HtmlCtrlPage(*this, this));
}

void CHtmlCtrl::CreateChild(const QRect& rect, QWidget* parent) {
    setParent(parent);
    setGeometry(rect);
    show();
}

bool CHtmlCtrl::OnBeforeNavigate2(const QUrl& address) {
    const QString text = address.toString();
    if (!text.startsWith(kAppPrefix, Qt::CaseInsensitive)) {
        return true;
    }
    // A command may close the dialog or open a box: it runs after the engine's call returns.
    QMetaObject::invokeMethod(
        this, [this, command = text.mid(kAppPrefix.size())] { OnAppCommand(command); },
        Qt::QueuedConnection);
    return false;
}

void CHtmlCtrl::OnAppCommand(const QString& command) {
    if (command.compare(QStringLiteral("home"), Qt::CaseInsensitive) == 0) {
        OpenHomePage();
    }
    if (command.compare(QStringLiteral("ok"), Qt::CaseInsensitive) == 0) {
        if (auto* dialog = qobject_cast<QDialog*>(parentWidget())) {
            dialog->accept();
        }
    }
}

void CHtmlCtrl::OpenHomePage() {
    if (OpenInExternalBrowser(settings_.browsers(), settings_.homePage())) {
        return;
    }
    boxes_.Show({.text = kNoBrowserText, .caption = kApplicationTitle, .owner = window()});
}
