/*
 * Maps a new document to a log-on and an opened one to a readability check, and describes the box
 * for a failed check.
 */
#include "app/yarnlet_doc.h"

#include <QFile>

#include "session/server_session.h"

bool CYarnletDoc::OnNewDocument() {
    connection_.ConnectAndLogOn();
    return true;
}

bool CYarnletDoc::OnOpenDocument(const QString& path) {
    QFile file(path);
    // The file closes again when it goes out of scope.
    return file.open(QIODevice::ReadOnly);
}

BoxRequest OpenDocumentFailedBox(QObject* owner) {
    return {.text = QStringLiteral("Failed to open document."),
            .caption = kApplicationTitle,
            .icon = BoxIcon::Exclamation,
            .owner = owner};
}
