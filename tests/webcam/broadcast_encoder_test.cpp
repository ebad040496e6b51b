/*
 * Runs the broadcast encoder through set-up, start and stop, and checks its run state, the status
 * pane's text and the boxes it shows. A start is asynchronous: the state goes from Stopped through
 * Starting to Running while events are served, so the tests wait with an event loop. Settings have
 * to be in place before SetUp(). The last test only looks up an encoder profile.
 */
#include <gtest/gtest.h>

#include <QProcess>

#include "encoder_fixture.h"
#include "tests/support/qt_printers.h"
#include "webcam/encoder_profiles.h"

namespace {

// The encoder, its settings and recorders come from EncoderFixture, which is kept apart from
// GoogleTest's class so that the parameterised tests below can share it.
class BroadcastEncoderTest : public ::testing::Test, public EncoderFixture {};

TEST_F(BroadcastEncoderTest, StreamsOneVp8AndOneOpusStreamThatAnIndependentReaderFinds) {
    encoder.SetUp();
    // A box at this point means that set-up failed, so its texts are printed and the test ends
    // before a start.
    ASSERT_TRUE(boxes.boxes.empty()) << boxes.texts().join(", ").toStdString();
    EXPECT_EQ(encoder.GetEncoderRunState(), EncoderRunState::Stopped);
    ASSERT_TRUE(StartAndWaitUntilRunning());
    EXPECT_EQ(status.encoder, "Encoding Status : Running");

    QProcess probe;
    // The chosen format prints one line per stream with values only, separated by bars. A video
    // stream has no channel count and an audio stream no size, hence "vp8|video|176|144" and
    // "opus|audio|1".
    probe.start(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                 QStringLiteral("stream=codec_type,codec_name,width,height,channels"),
                 QStringLiteral("-of"), QStringLiteral("compact=p=0:nk=1"),
                 QStringLiteral("http://127.0.0.1:%1/").arg(port)});
    // The encoder serves from this thread, so the wait keeps serving events.
    ASSERT_TRUE(QTest::qWaitFor([&] { return probe.state() == QProcess::NotRunning; }, 20000));
    const QStringList streams =
        QString::fromUtf8(probe.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(streams, QStringList({"vp8|video|176|144", "opus|audio|1"}))
        << probe.readAllStandardError().toStdString();
}

TEST_F(BroadcastEncoderTest, StartActsOnlyWhenStoppedAndStopOnlyWhenRunning) {
    encoder.SetUp();
    encoder.StopBroadcast();
    // Stopping while nothing runs brings a box but leaves the status pane empty.
    EXPECT_EQ(boxes.texts(), QStringList{"Couldn't stop session"});
    EXPECT_EQ(status.encoder, "");

    ASSERT_TRUE(StartAndWaitUntilRunning());
    encoder.StartBroadcast();
    EXPECT_EQ(encoder.GetEncoderRunState(), EncoderRunState::Running);
    // Still the one box from the first stop, so a start while running is ignored without a
    // message.
    EXPECT_EQ(boxes.boxes.size(), 1u);

    encoder.StopBroadcast();
    EXPECT_EQ(encoder.GetEncoderRunState(), EncoderRunState::Stopped);
    EXPECT_EQ(status.encoder, "Encoding Status : NotRunning");
    EXPECT_EQ(boxes.boxes.size(), 1u);

    // A stopped encoder can be started again without another SetUp().
    ASSERT_TRUE(StartAndWaitUntilRunning());
    EXPECT_EQ(status.encoder, "Encoding Status : Running");
}

TEST_F(BroadcastEncoderTest, StopWhileStartingSaysItCouldNotStopAndLeavesTheStartGoing) {
    encoder.SetUp();
    encoder.StartBroadcast();
    // The call returns before the broadcast runs, which gives the test its moment to stop in
    // between.
    ASSERT_EQ(encoder.GetEncoderRunState(), EncoderRunState::Starting);
    encoder.StopBroadcast();
    EXPECT_EQ(boxes.texts(), QStringList{"Couldn't stop session"});
    // The refused stop must not harm the start, which still reaches Running by itself.
    EXPECT_TRUE(QTest::qWaitFor(
        [this] { return encoder.GetEncoderRunState() == EncoderRunState::Running; }, 10000));
}

// The server connection stops the broadcast when it closes; a start still under way then is
// called off quietly, and the next log-on starts the broadcast again.
TEST_F(BroadcastEncoderTest, TheConnectionClosingWhileStartingCallsTheStartOff) {
    encoder.SetUp();
    // Stopping through this port behaves differently from the encoder's own StopBroadcast(): a
    // start under way is called off without a box, where the other refuses and shows one.
    Encoder& connection = encoder.connectionPort();
    connection.StartBroadcast();
    ASSERT_EQ(connection.GetEncoderRunState(), EncoderRunState::Starting);
    connection.StopBroadcast();
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.texts().join(", ").toStdString();
    EXPECT_EQ(status.encoder, "Encoding Status : NotRunning");

    // Well past the time a start takes, nothing runs and nobody is served.
    QTest::qWait(1500);
    // A start that was only hidden, not called off, would have reached Running during the wait.
    EXPECT_EQ(encoder.GetEncoderRunState(), EncoderRunState::Stopped);
    EXPECT_EQ(status.encoder, "Encoding Status : NotRunning");
    // The port still answers while no broadcast runs, but with a refusal instead of a stream.
    auto viewer = Request("GET / HTTP/1.0\r\n\r\n");
    EXPECT_TRUE(ReadAtLeast(*viewer, 64).startsWith("HTTP/1.0 503 Service Unavailable"));

    // Starting again shows that the cancelled attempt left nothing behind that blocks the next
    // one.
    connection.StartBroadcast();
    EXPECT_TRUE(QTest::qWaitFor(
        [this] { return encoder.GetEncoderRunState() == EncoderRunState::Running; }, 10000));
    EXPECT_EQ(status.encoder, "Encoding Status : Running");
}

// Each broken setting shows its box at set-up; a start then fails with a box of its own, and
// the pane never claims that the broadcast runs.
struct BrokenSetting {
    const char* name;
    QString key;
    QVariant value;
    // Empty where the fault can't be seen until the broadcast starts.
    QStringList setUpBoxes;
    QString startBox;
    BoxIcon startIcon;
};

// Puts the case's name in GoogleTest's messages, since the struct has no printer of its own.
void PrintTo(const BrokenSetting& broken, std::ostream* out) {
    *out << broken.name;
}

class BrokenSettingTest : public ::testing::TestWithParam<BrokenSetting>, public EncoderFixture {};

TEST_P(BrokenSettingTest, ShowsItsBoxesAndLeavesTheBroadcastNotRunning) {
    const BrokenSetting& broken = GetParam();
    settings.setValue(broken.key, broken.value);
    encoder.SetUp();
    EXPECT_EQ(boxes.texts(), broken.setUpBoxes);
    // Cleared so that the check after the start sees the start's own box alone.
    boxes.boxes.clear();

    encoder.StartBroadcast();
    // A failure may be reported after StartBroadcast() has returned, so the first box is waited
    // for.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !boxes.boxes.empty(); }, 10000));
    EXPECT_EQ(boxes.texts(), QStringList{broken.startBox});
    EXPECT_EQ(boxes.boxes.front().icon, broken.startIcon);
    EXPECT_EQ(boxes.boxes.front().caption, "");
    // The pane has to say NotRunning after a failed start, not keep an earlier or empty text.
    EXPECT_EQ(status.encoder, "Encoding Status : NotRunning");
    EXPECT_EQ(encoder.GetEncoderRunState(), EncoderRunState::Stopped);
}

// The first two cases name real elements with a device or file that doesn't exist, so set-up
// passes and only the start fails. The last two name unknown elements, which already show a box at
// set-up and then fail at the start with the same text as the first two.
INSTANTIATE_TEST_SUITE_P(
    Settings, BrokenSettingTest,
    ::testing::Values(BrokenSetting{"NoCaptureDevice",
                                    setting_keys::kVideoInput,
                                    QStringLiteral("v4l2src device=/dev/no-such-camera"),
                                    {},
                                    QStringLiteral("FAILED GETTING VIDEO SOURCE"),
                                    BoxIcon::Stop},
                      BrokenSetting{
                          "NoMicrophone",
                          setting_keys::kAudioInput,
                          QStringLiteral("filesrc location=/no/such/microphone ! rawaudioparse"),
                          {},
                          QStringLiteral("FAILED GETTING AUDIO SOURCE"),
                          BoxIcon::Stop},
                      BrokenSetting{"UnknownVideoElement",
                                    setting_keys::kVideoInput,
                                    QStringLiteral("nosuchvideosource"),
                                    {QStringLiteral("Failed8")},
                                    QStringLiteral("FAILED GETTING VIDEO SOURCE"),
                                    BoxIcon::Stop},
                      BrokenSetting{"UnknownAudioElement",
                                    setting_keys::kAudioInput,
                                    QStringLiteral("nosuchaudiosource"),
                                    {QStringLiteral("Failed9")},
                                    QStringLiteral("FAILED GETTING AUDIO SOURCE"),
                                    BoxIcon::Stop}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BroadcastEncoderTest, APortInUseShowsItsBoxAtSetUpButTheStreamStillStarts) {
    QTcpServer holder;
    // The port has to be taken before SetUp(), which is where the encoder's failure to use it
    // shows.
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, port));
    encoder.SetUp();
    EXPECT_EQ(boxes.texts(), QStringList{"Failed to setup broadcast2"});
    // Running describes the encoding itself, so it is reached even though the port belongs to
    // another server.
    EXPECT_TRUE(StartAndWaitUntilRunning());
}

TEST(EncoderProfilesTest, FindsTheWebProfileIgnoringLetterCaseAndNothingForOtherNames) {
    const EncoderProfile* web =
        FindEncoderProfile(QStringLiteral("VIDEO FOR WEB SERVERS (56 kbps)"));
    // The lines below read through the pointer, so a null one must end the test here.
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(web->name, "Video for Web servers (56 Kbps)");
    EXPECT_EQ(std::tie(web->width, web->height, web->framesPerSecond), std::tuple(176, 144, 15));
    // The name has to match in full: without the bit rate at its end it finds nothing.
    EXPECT_EQ(FindEncoderProfile(QStringLiteral("Video for Web servers")), nullptr);
}

}  // namespace
