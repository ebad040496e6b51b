#include <QGuiApplication>
#include <cstdio>
#include <cstring>

#include "signup/sign_up_app.h"

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::puts("kestrup " OVALO_VERSION);
        return 0;
    }
    // Lets the desktop match the window with the menu entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("example.ovalo.Kestrup"));
    CSignUpApp app(argc, argv);
    return app.Run();
}
