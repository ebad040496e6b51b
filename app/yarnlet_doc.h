#pragma once

#include <QObject>
#include <QString>

#include "session/box_service.h"

class ServerSession;

// The single document. It holds no data: a new document logs on to the server, and an
// opened document file loads nothing.
class CYarnletDoc : public QObject {
    Q_OBJECT
  public:
    explicit CYarnletDoc(ServerSession& connection, QObject* parent = nullptr)
        : QObject(parent), connection_(connection) {}

    // Runs the connect-and-log-on sequence (nothing while online).
    bool OnNewDocument();
    // True when the file can be read; its content is not used.
    static bool OnOpenDocument(const QString& path);

  private:
    ServerSession& connection_;
};

// The box that says a document file cannot be read; owner: the window it belongs to, if any.
BoxRequest OpenDocumentFailedBox(QObject* owner = nullptr);
