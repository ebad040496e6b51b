#include "signup/sign_up_app.h"

#include "signup/program_icon.h"
#include "signup/program_name.h"
#include "signup/sign_up_dlg.h"

CSignUpApp::CSignUpApp(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(kProgramName);
    setWindowIcon(ProgramIcon());
    // Boxes shown before the dialog must not end the program when they close.
    setQuitOnLastWindowClosed(false);
}

int CSignUpApp::Run() {
    CSignUpDlg dialog(settings_, boxes_);
    connect(&dialog, &QDialog::finished, this, &QCoreApplication::quit);
    dialog.ConnectToServer();
    exec();
    return dialog.result() == QDialog::Accepted ? 0 : 1;
}
