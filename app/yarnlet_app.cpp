/*
 * Starts the client: InitInstance builds the wiring, then either checks a document named on the
 * command line or runs the first log-on, and both ways lead to ShowMainWindow. InitInstance has to
 * run first, because the other steps use the wiring it creates.
 */
#include "app/yarnlet_app.h"

#include "app/client_wiring.h"
#include "app/colour_emoji.h"
#include "app/first_log_on.h"
#include "app/main_frame.h"
#include "app/toolbar_icons.h"
#include "app/yarnlet_doc.h"
#include "session/box_service.h"
#include "session/program_names.h"

namespace {
const QString kMainWindowTitle = QStringLiteral("Ovalo");
}  // namespace

CYarnletApp::CYarnletApp(int& argc, char** argv) : QApplication(argc, argv) {
    setOrganizationName(kSettingsKey);
    setApplicationName(kApplicationTitle);
    PreferColourEmoji();
}

// Defined here because the header only declares ClientWiring, and unique_ptr needs the complete
// type to delete it.
CYarnletApp::~CYarnletApp() = default;

bool CYarnletApp::InitInstance() {
    setOverrideCursor(Qt::WaitCursor);
    wiring_ = std::make_unique<ClientWiring>();
    const QStringList arguments = QApplication::arguments();
    // Argument 0 is the program itself, so the document is argument 1. This way shows the window
    // without the first log-on.
    if (arguments.size() > 1) {
        if (!CYarnletDoc::OnOpenDocument(arguments.at(1))) {
            restoreOverrideCursor();
            wiring_->boxes().Show(OpenDocumentFailedBox());
            return false;
        }
        ShowMainWindow();
        return true;
    }
    RunFirstLogOn(wiring_->connection(), wiring_->document(), [this] { ShowMainWindow(); });
    return true;
}

void CYarnletApp::ShowMainWindow() {
    CMainFrame& frame = wiring_->mainWindow();
    frame.setWindowIcon(OvaloIcon());
    frame.setWindowTitle(kMainWindowTitle);
    wiring_->ActivateWebView();
    frame.ShowMaximized();
    frame.repaint();
    SetDialogColours();
    restoreOverrideCursor();
}

void CYarnletApp::SetDialogColours() {
    wiring_->SetDialogColours();
}
