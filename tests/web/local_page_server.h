/*
 * Answers HTTP requests on a free local port from within the test's own event loop. Each
 * connection gets one response and is then closed. Bodies set with SetBody() are looked up when a
 * request is answered, so they have to be set before the page is loaded.
 */
#pragma once

#include <QHash>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

// Serves a small HTML page for every path on 127.0.0.1, titled after the path, or the body
// given for the path.
class LocalPageServer : public QTcpServer {
  public:
    LocalPageServer() {
        listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* client = nextPendingConnection()) {
                connect(client, &QTcpSocket::readyRead, client, [this, client] { Answer(client); });
                connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
            }
        });
    }

    void SetBody(const QByteArray& path, const QByteArray& body) { bodies_[path] = body; }

    // The path is appended straight after the port, so it has to start with a slash.
    QUrl url(const QString& path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path));
    }

  private:
    void Answer(QTcpSocket* client) {
        const QByteArray request = client->peek(client->bytesAvailable());
        // An incomplete request stays in the socket because it was only peeked at, and the next
        // readyRead looks at it again whole.
        if (!request.contains("\r\n\r\n")) {
            return;
        }
        client->readAll();
        // For "GET /two HTTP/1.1" the second word is "/two", which without a set body becomes the
        // page's title. A request without spaces gives an empty path.
        const QByteArray path = request.split(' ').value(1);
        const QByteArray body =
            bodies_.value(path, "<html><head><title>" + path + "</title></head><body>page " + path +
                                    "</body></html>");
        client->write("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        client->disconnectFromHost();
    }

    QHash<QByteArray, QByteArray> bodies_;
};
