// Two whole clients at two nodes of one service: the room, its lines and the cameras work as
// they do with one server.
#include <gtest/gtest.h>

#include <memory>

#include "tests/end_to_end/ovalo_client.h"
#include "tests/end_to_end/two_clients.h"
#include "tests/nodes/three_node_service.h"
#include "tests/support/qt_printers.h"

namespace {

// ann logs on at n1, bob at n2; the service creates accounts at their first log-on.
class TwoNodesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(service.Start());
        camPort = FreeCamPort();
        ann = std::make_unique<OvaloClient>("ann:pw", service.port(0), kAnnAddress, camPort,
                                            kAnnPicture, ThreeNodeService::address(0));
        bob = std::make_unique<OvaloClient>("bob:pw", service.port(1), kBobAddress, camPort,
                                            kBobPicture, ThreeNodeService::address(1));
    }

    void TearDown() override {
        ann.reset();
        bob.reset();
        if (HasFailure()) {
            std::cerr << service.logs();
        }
    }

    ThreeNodeService service{1, {QStringLiteral("--create-account-at-log-on")}};
    quint16 camPort = 0;
    std::unique_ptr<OvaloClient> ann;
    std::unique_ptr<OvaloClient> bob;
};

TEST_F(TwoNodesTest, ClientsAtTwoNodesTalkInOneRoomAndSeeEachOthersCamera) {
    ASSERT_TRUE(ann->LogOn());
    ann->CreateRoom(QStringLiteral("Lobby"));
    ASSERT_TRUE(Becomes([&] { return ann->members(); }, QStringList{"ann"}));
    ASSERT_TRUE(bob->LogOn());
    ASSERT_TRUE(Becomes([&] { return bob->rooms(); }, QStringList{"Lobby"}));
    ann->boxes.answers = {BoxAnswer::Yes};
    bob->DoubleClickRoom(QStringLiteral("Lobby"));
    ASSERT_TRUE(Becomes([&] { return bob->members(); }, QStringList{"ann", "bob"}));
    ASSERT_TRUE(Becomes([&] { return ann->members(); }, QStringList{"ann", "bob"}));

    ASSERT_NO_FATAL_FAILURE(ExpectBothHistoriesShowTheirTalk(*ann, *bob));

    ExpectEachSeesItsOwnAndTheOthersCamera(*ann, *bob);
}

}  // namespace
