/*
 * Tries the programs in list order; an empty list starts nothing and gives false.
 */
#include "web/external_browser.h"

#include <QProcess>

bool OpenInExternalBrowser(const QStringList& programs, const QString& address) {
    for (const QString& program : programs) {
        if (QProcess::startDetached(program, {address})) {
            return true;
        }
    }
    return false;
}
