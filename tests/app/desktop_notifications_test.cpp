/*
 * Sends desktop notifications over a private D-Bus session to a recording service and checks what
 * arrives there. Client and service each have their own connection to that bus, and the service
 * registers before the client sends anything. Delivery is asynchronous, so each test waits for the
 * expected number and then a little longer, to catch a surplus one. Where no bus daemon is
 * available, the tests are skipped.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "app/desktop_notifications.h"
#include "tests/app/recording_notification_service.h"

namespace {

struct MarkupCase {
    const char* name;
    // What the service says it can do; "body-markup" among them is what makes the expected body an
    // escaped one.
    QStringList capabilities;
    QString shownBody;
};

class DesktopNotificationsTest : public ::testing::TestWithParam<MarkupCase> {};

// Server text reaches a service that reads markup escaped, and one that does not as it is.
TEST_P(DesktopNotificationsTest, ShowsOnePlainNotificationWithoutSound) {
    PrivateSessionBus bus;
    if (bus.address().isEmpty()) {
        GTEST_SKIP() << "dbus-daemon is not installed";
    }
    RecordingNotificationService service(GetParam().capabilities);
    ASSERT_TRUE(service.Register(bus.Connect(QStringLiteral("service"))));
    DesktopNotifications notifications(bus.Connect(QStringLiteral("client")));

    notifications.Show(QStringLiteral("<i>Lounge</i>"),
                       QStringLiteral("<b>bob</b>==>fish & chips"));

    ASSERT_TRUE(QTest::qWaitFor([&] { return !service.notifications().isEmpty(); }, 10000));
    // The wait above ends with the first arrival. This pause gives a wrongly sent second one time
    // to come in before the exact count is checked.
    QTest::qWait(100);
    ASSERT_EQ(service.notifications().size(), 1);
    const auto& shown = service.notifications().front();
    EXPECT_EQ(shown.appName, QStringLiteral("Ovalo"));
    // The summary is expected unescaped from both services; only the body depends on the
    // capabilities.
    EXPECT_EQ(shown.summary, QStringLiteral("<i>Lounge</i>"));
    EXPECT_EQ(shown.body, GetParam().shownBody);
    EXPECT_EQ(shown.hints.value(QStringLiteral("suppress-sound")), QVariant(true));
    EXPECT_FALSE(shown.hints.contains(QStringLiteral("sound-name")));
}

INSTANTIATE_TEST_SUITE_P(
    Services, DesktopNotificationsTest,
    ::testing::Values(MarkupCase{"ReadsMarkup",
                                 {QStringLiteral("body"), QStringLiteral("body-markup")},
                                 QStringLiteral("&lt;b&gt;bob&lt;/b&gt;==&gt;fish &amp; chips")},
                      MarkupCase{"PlainText",
                                 {QStringLiteral("body")},
                                 QStringLiteral("<b>bob</b>==>fish & chips")}),
    [](const auto& info) { return std::string(info.param.name); });

// A burst shows its first notification and then its last in the first one's place.
TEST(DesktopNotificationsBurst, ShowsTheNewestInPlaceOfTheOneBefore) {
    PrivateSessionBus bus;
    if (bus.address().isEmpty()) {
        GTEST_SKIP() << "dbus-daemon is not installed";
    }
    RecordingNotificationService service({QStringLiteral("body")});
    ASSERT_TRUE(service.Register(bus.Connect(QStringLiteral("service"))));
    DesktopNotifications notifications(bus.Connect(QStringLiteral("client")));

    // The four calls follow one another without a return to this test's event loop, so "second"
    // and "third" are overtaken by "last" and must not reach the service.
    for (const QString& body : {QStringLiteral("first"), QStringLiteral("second"),
                                QStringLiteral("third"), QStringLiteral("last")}) {
        notifications.Show(QStringLiteral("Lounge"), body);
    }

    ASSERT_TRUE(QTest::qWaitFor([&] { return service.notifications().size() >= 2; }, 10000));
    QTest::qWait(200);
    ASSERT_EQ(service.notifications().size(), 2);
    EXPECT_EQ(service.notifications().at(0).body, QStringLiteral("first"));
    // An id of 0 asks for a new notification. The last one carries 1 instead, so it takes the
    // first one's place and does not stack below it.
    EXPECT_EQ(service.notifications().at(0).replacesId, 0u);
    EXPECT_EQ(service.notifications().at(1).body, QStringLiteral("last"));
    EXPECT_EQ(service.notifications().at(1).replacesId, 1u);
}

}  // namespace
