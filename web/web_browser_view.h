#pragma once

#include <QWebEngineView>
#include <memory>

class BrowsingFrame;
class QPrinter;
class Settings;

// The embedded web browser of the main window. Every command first gives the web column
// the space and makes this view the active one.
class CWebBrowserView : public QWebEngineView {
    Q_OBJECT
  public:
    CWebBrowserView(const Settings& settings, BrowsingFrame& frame, QWidget* parent = nullptr);
    ~CWebBrowserView() override;

    // The first showing of the view: the start page.
    void OnInitialUpdate();

    void GoBack();
    void GoForward();
    void StopLoading();
    void Refresh();
    void GoHome();
    void GoSearch();
    // Asks for a local file and shows it.
    void Open();
    void Print();
    void Navigate2(const QString& address);

  protected:
    // The view has one page: a link or script that asks for a new window opens in it.
    QWebEngineView* createWindow(QWebEnginePage::WebWindowType type) override;

  signals:
    // A navigation began.
    void navigationStarted();
    // A page has finished loading at this address.
    void pageCompleted(const QString& address);

  private:
    void PrepareCommand();
    void OnLoadFinished();

    const Settings& settings_;
    BrowsingFrame& frame_;
    std::unique_ptr<QPrinter> printer_;
};

// The file types offered by Open.
QString OpenFileFilter();
