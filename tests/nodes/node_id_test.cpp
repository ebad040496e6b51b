// A process started with the id of a live node refuses to join, so that the node goes on.
#include <gtest/gtest.h>

#include <QProcess>
#include <QThread>

#include "three_node_service.h"

namespace {

// A node is counted gone 3 s after its last heartbeat; a little more than that shows it was not.
constexpr int kLongerThanADeadNodesSilenceMs = 4500;

TEST(NodeIdTest, AProcessWithALiveNodesIdRefusesToJoin) {
    ThreeNodeService service;
    ASSERT_TRUE(service.Start());
    QStringList arguments = service.ArgumentsOf(1);
    for (const char* option : {"--listen", "--public-address"}) {
        arguments[arguments.indexOf(option) + 1] = QStringLiteral("127.0.0.14");
    }
    QProcess twin;
    twin.start(TOVRIN_EXECUTABLE, arguments + QStringList{"--port", "0"});
    ASSERT_TRUE(twin.waitForFinished(30000));
    EXPECT_EQ(twin.exitCode(), 1);
    EXPECT_TRUE(twin.readAllStandardError().contains("a live node already has the id n2"));

    QThread::msleep(kLongerThanADeadNodesSilenceMs);
    EXPECT_FALSE(service.node(0).log().contains("node n2 is gone")) << service.logs();
}

}  // namespace
