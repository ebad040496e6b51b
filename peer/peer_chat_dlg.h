#pragma once

#include <QDialog>

class BoxService;
class CPeerSocket;
class QTcpSocket;

// The peer chat window: an empty window that holds one peer connection. Closing it only
// hides it; the connection stays.
class CPeerChatDlg : public QDialog {
    Q_OBJECT
  public:
    explicit CPeerChatDlg(BoxService& boxes);

    // Records the peer and takes over its connected socket.
    void Open(QTcpSocket* connectedSocket, const QString& address, const QString& name);

    const QString& address() const { return address_; }
    const QString& name() const { return name_; }
    CPeerSocket* socket() const { return socket_; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    BoxService& boxes_;
    QString address_;
    QString name_;
    CPeerSocket* socket_ = nullptr;
};
