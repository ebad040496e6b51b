#pragma once

#include <QIcon>

// The image shown before every row of the members list (20 by 18 pixels).
QIcon MemberIcon();
