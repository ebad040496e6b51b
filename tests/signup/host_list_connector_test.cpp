#include <gtest/gtest.h>

#include <QSignalSpy>

#include "signup/host_list_connector.h"

namespace {

// A socket whose connect attempts never come to an end, like a host that drops every packet.
class SilentSocket : public QTcpSocket {
  public:
    using QTcpSocket::connectToHost;
    void connectToHost(const QString&, quint16, OpenMode, NetworkLayerProtocol) override {}
};

TEST(HostListConnectorTest, AttemptThatNeverEndsFailsAfterItsTimeOut) {
    SilentSocket socket;
    HostListConnector connector(socket, {"first.example", "second.example"}, 7069, 20);
    QSignalSpy failed(&connector, &HostListConnector::hostFailed);
    QSignalSpy finished(&connector, &HostListConnector::finished);
    connector.Start();
    ASSERT_TRUE(finished.wait(5000));
    ASSERT_EQ(failed.size(), 2);
    EXPECT_EQ(failed[0][0].toString(), "first.example");
    EXPECT_EQ(failed[1][0].toString(), "second.example");
    EXPECT_FALSE(finished[0][0].toBool());
}

}  // namespace
