#pragma once

#include <QIcon>

// The sign-up program's icon: window icon and About box picture.
QIcon ProgramIcon();
