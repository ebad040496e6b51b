/*
 * Opens peer chat windows on real loopback connections and follows the sockets through their life.
 * Connect() supplies both ends, OpenPeerChat() takes the local one, and the tests then act on the
 * peer's end, on the window or on the whole list. Message boxes are recorded by boxes_ instead of
 * being shown, so a test can count them.
 */
#include <gtest/gtest.h>

#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <memory>

#include "peer/peer_chat_window_list.h"
#include "peer/peer_socket.h"
#include "tests/support/recording_box_service.h"

namespace {

// A real loopback connection: the local end as the session hands it over, and the peer's end.
struct SocketPair {
    QTcpSocket* local = nullptr;
    QTcpSocket* peer = nullptr;
};

class PeerChatTest : public ::testing::Test {
  protected:
    // Port 0 lets the system pick a free port, which Connect() reads back from the listener.
    PeerChatTest() { listener_.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0); }

    SocketPair Connect() {
        SocketPair pair;
        pair.local = new QTcpSocket;
        pair.local->connectToHost(QHostAddress(QStringLiteral("127.0.0.1")),
                                  listener_.serverPort());
        // The local end can count as connected before the listener has noticed the connection, so
        // both are awaited; otherwise nextPendingConnection() could return null. The wait keeps
        // the event loop running, which both ends need.
        const bool connected = QTest::qWaitFor(
            [&] {
                return pair.local->state() == QAbstractSocket::ConnectedState &&
                       listener_.hasPendingConnections();
            },
            5000);
        EXPECT_TRUE(connected);
        pair.peer = listener_.nextPendingConnection();
        return pair;
    }

    QTcpServer listener_;
    RecordingBoxService boxes_;
    // Declared last so that the windows go before the box service they refer to. The pointer lets
    // a test destroy the list early.
    std::unique_ptr<PeerChatWindowList> windows_ = std::make_unique<PeerChatWindowList>(boxes_);
};

TEST_F(PeerChatTest, EveryConnectionOfTheSamePeerGetsItsOwnShownWindow) {
    const SocketPair first = Connect();
    const SocketPair second = Connect();
    windows_->OpenPeerChat(first.local, "127.0.0.1", "bob");
    windows_->OpenPeerChat(second.local, "127.0.0.1", "bob");

    const auto& opened = windows_->peerChatWindows();
    ASSERT_EQ(opened.size(), 2u);
    // Windows are kept in the order of opening, and the same name and address do not lead to reuse
    // of an earlier window.
    EXPECT_EQ(opened[0]->socket()->socket(), first.local);
    EXPECT_EQ(opened[1]->socket()->socket(), second.local);
    for (const auto& window : opened) {
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->windowTitle(), "Dialog");
        EXPECT_EQ(window->parentWidget(), nullptr);
        EXPECT_EQ(window->name(), "bob");
        EXPECT_EQ(window->address(), "127.0.0.1");
        EXPECT_TRUE(window->findChildren<QWidget*>().isEmpty());
    }
    // The local socket was created without a parent; the window's socket object has become its
    // owner.
    EXPECT_EQ(first.local->parent(), opened[0]->socket());
}

TEST_F(PeerChatTest, PeerClosingShowsCloseOnceAndTheWindowStays) {
    const SocketPair pair = Connect();
    windows_->OpenPeerChat(pair.local, "127.0.0.1", "bob");
    QSignalSpy closed(pair.local, &QTcpSocket::disconnected);
    pair.peer->write("hello, nobody reads this");
    pair.peer->disconnectFromHost();
    ASSERT_TRUE(closed.wait(5000));
    // Runs events still queued after the disconnect, so that a second box would show up in the
    // count below.
    QCoreApplication::processEvents();

    ASSERT_EQ(boxes_.texts(), QStringList({"close"}));
    const BoxRequest& box = boxes_.boxes.front();
    EXPECT_EQ(box.owner, nullptr);
    EXPECT_TRUE(box.caption.isEmpty());
    EXPECT_EQ(box.icon, BoxIcon::None);
    EXPECT_EQ(box.buttons, BoxButtons::Ok);
    const auto& window = windows_->peerChatWindows().front();
    EXPECT_TRUE(window->isVisible());
    // Nothing of the peer's text is left waiting in the socket's buffer.
    EXPECT_EQ(window->socket()->socket()->bytesAvailable(), 0);
}

TEST_F(PeerChatTest, ClosingTheWindowOnlyHidesIt) {
    struct Way {
        const char* label;
        std::function<void(QWidget*)> close;
    };
    const Way ways[] = {
        {"close box", [](QWidget* window) { window->close(); }},
        {"Escape", [](QWidget* window) { QTest::keyClick(window, Qt::Key_Escape); }},
        {"Enter", [](QWidget* window) { QTest::keyClick(window, Qt::Key_Return); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.label);
        // Each way of closing gets a new connection and window, and back() is the newest window.
        // Hidden windows stay in the list, hence three at the end, one for each way.
        const SocketPair pair = Connect();
        windows_->OpenPeerChat(pair.local, "127.0.0.1", "bob");
        CPeerChatDlg* window = windows_->peerChatWindows().back().get();
        way.close(window);
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(pair.local->state(), QAbstractSocket::ConnectedState);
    }
    EXPECT_EQ(windows_->peerChatWindows().size(), std::size(ways));
    EXPECT_TRUE(boxes_.boxes.empty());
}

TEST_F(PeerChatTest, EndingTheProgramShowsNoCloseBox) {
    const SocketPair pair = Connect();
    windows_->OpenPeerChat(pair.local, "127.0.0.1", "bob");
    // A QPointer turns null when its object is destroyed, which shows that ending the list also
    // deletes the socket. A plain pointer could not tell.
    const QPointer<QTcpSocket> local = pair.local;
    windows_.reset();
    EXPECT_TRUE(local.isNull());
    EXPECT_TRUE(boxes_.boxes.empty());
}

}  // namespace
