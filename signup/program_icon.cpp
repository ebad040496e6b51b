/*
 * Builds the icon from an image in the Qt resource system.
 */
#include "signup/program_icon.h"

QIcon ProgramIcon() {
    return QIcon(QStringLiteral(":/kestrup/kestrup.png"));
}
