/*
 * Keeps one peer's address, name and connection in a top-level window of fixed size. The
 * constructor leaves the window without a socket; Open supplies it.
 */
#include "peer/peer_chat_dlg.h"

#include <QKeyEvent>

#include "peer/peer_socket.h"
#include "resources/dialog_units.h"

namespace {
constexpr Qt::WindowFlags kWindowFlags = Qt::Dialog | Qt::WindowTitleHint |
                                         Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                         Qt::WindowCloseButtonHint;
}

CPeerChatDlg::CPeerChatDlg(BoxService& boxes) : QDialog(nullptr, kWindowFlags), boxes_(boxes) {
    setWindowTitle(QStringLiteral("Dialog"));
    setFont(DialogFont());
    // The size is worked out from font(), so the dialog font has to be set before this line.
    setFixedSize(DialogUnits(font()).ToPixels(186, 95));
}

void CPeerChatDlg::Open(QTcpSocket* connectedSocket, const QString& address, const QString& name) {
    address_ = address;
    name_ = name;
    // The dialog is the parent, so the connection lives on while the window is merely hidden.
    socket_ = new CPeerSocket(connectedSocket, boxes_, this);
}

// Enter hides the window as Escape does, although it has no button to press.
void CPeerChatDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
