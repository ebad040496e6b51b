/*
 * Gives each connection its own window, shown at once and then kept alive by the vector of owning
 * pointers.
 */
#include "peer/peer_chat_window_list.h"

void PeerChatWindowList::OpenPeerChat(QTcpSocket* connectedSocket, const QString& address,
                                      const QString& name) {
    auto window = std::make_unique<CPeerChatDlg>(boxes_);
    window->Open(connectedSocket, address, name);
    window->show();
    peerChatWindows_.push_back(std::move(window));
}
