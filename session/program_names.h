#pragma once

#include <QString>

// The client's inner name: the caption of its application boxes and the application name its
// settings are kept under.
inline const QString kApplicationTitle = QStringLiteral("Yarnlet");
// The per-user key under which the settings live.
inline const QString kSettingsKey = QStringLiteral("Local AppWizard-Generated Applications");
