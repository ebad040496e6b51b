#include <QtGlobal>
#include <cstdlib>
#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

#include "app/yarnlet_app.h"

int main(int argc, char** argv) {
#if defined(Q_OS_UNIX)
    // The web engine refuses to start as root unless its sandbox is off; users are not root.
    if (geteuid() == 0) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
#endif
    CYarnletApp app(argc, argv);
    if (!app.InitInstance()) {
        return 1;
    }
    return app.exec();
}
