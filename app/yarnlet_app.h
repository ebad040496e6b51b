#pragma once

#include <QApplication>
#include <memory>

class ClientWiring;

// The application object: its start-up builds every long-lived object, runs the first log-on
// and shows the main window once that has ended.
class CYarnletApp : public QApplication {
    Q_OBJECT
  public:
    CYarnletApp(int& argc, char** argv);
    ~CYarnletApp() override;

    // False when the program is to end at once.
    bool InitInstance();

  private:
    void ShowMainWindow();
    void SetDialogColours();

    std::unique_ptr<ClientWiring> wiring_;
};
