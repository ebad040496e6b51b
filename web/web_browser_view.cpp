/*
 * Drives a web view from the browser commands. The toolbar-like commands pass through
 * PrepareCommand before they act, whereas OnInitialUpdate and Navigate2 load at once. The engine's
 * load signals are passed on as the view's own, and printer_ is held from an accepted print dialog
 * until the engine reports the printing done.
 */
#include "web/web_browser_view.h"

#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>

#include "session/settings.h"
#include "web/browsing_frame.h"

CWebBrowserView::CWebBrowserView(const Settings& settings, BrowsingFrame& frame, QWidget* parent)
    : QWebEngineView(parent), settings_(settings), frame_(frame) {
    connect(this, &QWebEngineView::loadStarted, this, &CWebBrowserView::navigationStarted);
    connect(this, &QWebEngineView::loadFinished, this, &CWebBrowserView::OnLoadFinished);
    // Printing goes on after print() returns, so the printer has to live until this signal;
    // clearing it also lets Print work again.
    connect(this, &QWebEngineView::printFinished, this, [this] { printer_.reset(); });
}

// Defined here because QPrinter is an incomplete type in the header.
CWebBrowserView::~CWebBrowserView() = default;

void CWebBrowserView::OnInitialUpdate() {
    load(QUrl(settings_.startPage()));
}

void CWebBrowserView::PrepareCommand() {
    frame_.ShowWebColumn();
    frame_.SetActiveView(this);
}

void CWebBrowserView::GoBack() {
    PrepareCommand();
    back();
}

void CWebBrowserView::GoForward() {
    PrepareCommand();
    forward();
}

void CWebBrowserView::StopLoading() {
    PrepareCommand();
    stop();
}

void CWebBrowserView::Refresh() {
    PrepareCommand();
    reload();
}

void CWebBrowserView::GoHome() {
    PrepareCommand();
    load(QUrl(settings_.startPage()));
}

void CWebBrowserView::GoSearch() {
    PrepareCommand();
    load(QUrl(settings_.searchPage()));
}

void CWebBrowserView::Open() {
    PrepareCommand();
    const QString file =
        QFileDialog::getOpenFileName(nullptr, QString(), QString(), OpenFileFilter());
    if (!file.isEmpty()) {
        load(QUrl::fromLocalFile(file));
    }
}

void CWebBrowserView::Print() {
    PrepareCommand();
    if (printer_) {
        return;
    }
    // Kept local until the dialog is accepted: a cancelled print sends no printFinished, so a
    // printer stored earlier would block every later Print.
    auto printer = std::make_unique<QPrinter>();
    QPrintDialog dialog(printer.get(), this);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    printer_ = std::move(printer);
    print(printer_.get());
}

void CWebBrowserView::Navigate2(const QString& address) {
    load(QUrl::fromUserInput(address));
}

QWebEngineView* CWebBrowserView::createWindow(QWebEnginePage::WebWindowType) {
    return this;
}

void CWebBrowserView::OnLoadFinished() {
    emit pageCompleted(url().toString());
}

// Entries are separated by ";;", with the patterns in parentheses.
QString OpenFileFilter() {
    return QStringLiteral(
        "HTML Files (*.htm *.html);;Text Files (*.txt);;GIF Files (*.gif);;"
        "JPEG Files (*.jpg *.jpeg);;AU Files (*.au);;AIFF Files (*.aif *.aiff);;"
        "XBM Files (*.xbm);;All Files (*)");
}
