#pragma once

#include <memory>
#include <vector>

#include "peer/peer_chat_dlg.h"
#include "session/ui_ports.h"

class BoxService;

// Every peer chat window of the program run, in opening order. Each connection the session
// hands over gets a window of its own, also for a peer that already has one; windows are
// never removed while the list lives.
class PeerChatWindowList : public PeerChatWindows {
  public:
    explicit PeerChatWindowList(BoxService& boxes) : boxes_(boxes) {}

    void OpenPeerChat(QTcpSocket* connectedSocket, const QString& address,
                      const QString& name) override;

    const std::vector<std::unique_ptr<CPeerChatDlg>>& peerChatWindows() const {
        return peerChatWindows_;
    }

  private:
    BoxService& boxes_;
    std::vector<std::unique_ptr<CPeerChatDlg>> peerChatWindows_;
};
