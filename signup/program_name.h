#pragma once

#include <QString>

// The name of the sign-up program: the caption of its own boxes and of its About box.
inline const QString kProgramName = QStringLiteral("Kestrup");
