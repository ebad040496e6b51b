#pragma once

#include <QApplication>

#include "resources/message_box_service.h"
#include "session/settings.h"

// The sign-up program's application object: runs the "Registration" dialog and ends with it.
class CSignUpApp : public QApplication {
    Q_OBJECT
  public:
    CSignUpApp(int& argc, char** argv);

    // The exit code is 0 once the server has accepted the account, 1 otherwise.
    int Run();

  private:
    Settings settings_;
    MessageBoxService boxes_;
};
