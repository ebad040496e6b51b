#include "app/yarnlet_doc.h"

#include <QFile>

#include "session/server_session.h"

bool CYarnletDoc::OnNewDocument() {
    connection_.ConnectAndLogOn();
    return true;
}

bool CYarnletDoc::OnOpenDocument(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly);
}
