#pragma once

#include <QString>
#include <QStringList>

// Starts the first of the programs that will start, with the address as its one argument,
// and does not wait for it. Returns false when none starts.
bool OpenInExternalBrowser(const QStringList& programs, const QString& address);
