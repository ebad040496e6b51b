#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <QTcpServer>
#include <QTest>

#include "tests/end_to_end/ovalo_client.h"
#include "webcam/cam_wnd.h"

// The two clients of the end-to-end tests, ann and bob, and how their pictures are told apart.

// Each client has a loopback address of its own, as two machines would, and a camera
// picture of its own: a ball on red for ann, on blue for bob.
inline const QString kAnnAddress = QStringLiteral("127.0.0.1");
inline const QString kBobAddress = QStringLiteral("127.0.0.2");
inline const QString kAnnPicture =
    QStringLiteral("videotestsrc is-live=true pattern=ball background-color=0xffff0000");
inline const QString kBobPicture =
    QStringLiteral("videotestsrc is-live=true pattern=ball background-color=0xff0000ff");

// Succeeds as soon as read() gives the expected value; fails with the last value read when
// it has not within the wait.
template <typename Read, typename Value>
::testing::AssertionResult Becomes(Read read, const Value& expected) {
    if (QTest::qWaitFor([&] { return read() == expected; }, OvaloClient::kWaitMs)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "still " << ::testing::PrintToString(read());
}

// A port free on both clients' addresses, for their broadcasts; 0 when none was found.
inline quint16 FreeCamPort() {
    for (int attempt = 0; attempt < 100; ++attempt) {
        QTcpServer onAnns;
        onAnns.listen(QHostAddress(kAnnAddress), 0);
        QTcpServer onBobs;
        if (onBobs.listen(QHostAddress(kBobAddress), onAnns.serverPort())) {
            return onAnns.serverPort();
        }
    }
    return 0;
}

enum class Tint { None, Red, Blue };

// Whether red or blue clearly outweighs the other in the picture.
inline Tint TintOf(const QImage& picture) {
    qint64 red = 0;
    qint64 blue = 0;
    for (int y = 0; y < picture.height(); y += 2) {
        for (int x = 0; x < picture.width(); x += 2) {
            const QRgb pixel = picture.pixel(x, y);
            red += qRed(pixel);
            blue += qBlue(pixel);
        }
    }
    if (red > 2 * blue) {
        return Tint::Red;
    }
    return blue > 2 * red ? Tint::Blue : Tint::None;
}

inline Tint TintOf(const CCamWnd* window) {
    return window && !window->frame().isNull() ? TintOf(window->frame()) : Tint::None;
}

// ann and bob, in one room, each say a line; both histories show the two in order.
inline void ExpectBothHistoriesShowTheirTalk(OvaloClient& ann, OvaloClient& bob) {
    ann.Say(QStringLiteral("hello bob"));
    ASSERT_TRUE(Becomes([&] { return bob.history().endsWith("ann==>hello bob\n"); }, true));
    bob.Say(QStringLiteral("hi ann"));
    const QString both = QStringLiteral("Welcome:\nann==>hello bob\nbob==>hi ann\n");
    EXPECT_TRUE(Becomes([&] { return ann.history(); }, both));
    EXPECT_TRUE(Becomes([&] { return bob.history(); }, both));
}

// ann's grid shows her red picture as her own and bob's blue one in its one other cell, and
// bob's the other way round.
inline void ExpectEachSeesItsOwnAndTheOthersCamera(OvaloClient& ann, OvaloClient& bob) {
    struct View {
        OvaloClient& client;
        Tint own;
        Tint other;
    };
    for (const View& view : {View{ann, Tint::Red, Tint::Blue}, View{bob, Tint::Blue, Tint::Red}}) {
        CamRegistry& cams = view.client.cams();
        EXPECT_TRUE(Becomes([&] { return TintOf(cams.ownCamWindow()); }, view.own));
        ASSERT_TRUE(Becomes([&] { return cams.camCount(); }, 1));
        EXPECT_TRUE(Becomes([&] { return TintOf(cams.camWindows().at(0)); }, view.other));
    }
}
