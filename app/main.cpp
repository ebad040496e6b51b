#include <QGuiApplication>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

#include "app/yarnlet_app.h"

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::puts("ovalo " OVALO_VERSION);
        return 0;
    }
#if defined(Q_OS_UNIX)
    // The web engine refuses to start as root unless its sandbox is off; users are not root.
    if (geteuid() == 0) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
#endif
    // Lets the desktop match the window with the menu entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("example.ovalo.Ovalo"));
    CYarnletApp app(argc, argv);
    if (!app.InitInstance()) {
        return 1;
    }
    return app.exec();
}
