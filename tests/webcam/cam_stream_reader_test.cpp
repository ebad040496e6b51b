/*
 * Serves canned answers from a local TCP server and checks that CamStreamReader hands on the body
 * of an OK answer and ends the stream on the others. Server and reader share the test's thread, so
 * both advance only while qWaitFor runs the event loop.
 */
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include "webcam/cam_stream_reader.h"

namespace {

constexpr int kWaitMs = 5000;
const QByteArray kBody = "stream bytes";

// A server on 127.0.0.1 that answers the first request with the given bytes and keeps the
// connection open; it records the request it got.
struct OneAnswerServer {
    explicit OneAnswerServer(const QByteArray& answer) {
        // Without a port argument the system picks a free one, which url() then reads back.
        server.listen(QHostAddress(QStringLiteral("127.0.0.1")));
        QObject::connect(&server, &QTcpServer::newConnection, [this, answer] {
            QTcpSocket* client = server.nextPendingConnection();
            QObject::connect(client, &QTcpSocket::readyRead, [this, client, answer] {
                request += client->readAll();
                // A request may arrive in pieces, so they are gathered until the blank line that
                // ends its head.
                if (request.endsWith("\r\n\r\n")) {
                    client->write(answer);
                }
            });
        });
    }

    QUrl url() const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort()));
    }

    QTcpServer server;
    QByteArray request;
};

struct Answer {
    const char* name;
    QByteArray bytes;
    // The body the reader hands on; none when it ends the stream instead.
    QByteArray body;
};

// In the last row the filler alone is as long as the bound, so the status line and header name
// push the head past it.
const Answer kAnswers[] = {
    {"Http10Ok", "HTTP/1.0 200 OK\r\nContent-Type: video/webm\r\n\r\n" + kBody, kBody},
    {"Http11Ok", "HTTP/1.1 200 OK\r\n\r\n" + kBody, kBody},
    {"RedirectIsNotFollowed",
     "HTTP/1.0 302 Found\r\nLocation: http://127.0.0.1:1/\r\n\r\n" + kBody,
     {}},
    {"NotYetBroadcasting", "HTTP/1.0 503 Service Unavailable\r\n\r\n", {}},
    {"NoHttpAnswer", "ICY 200 OK\r\n\r\n" + kBody, {}},
    {"HeadLongerThanTheBound",
     "HTTP/1.0 200 OK\r\nX: " + QByteArray(CamStreamReader::kMaxHeadBytes, 'x') + "\r\n\r\n",
     {}},
};

class CamStreamReaderAnswers : public ::testing::TestWithParam<Answer> {};

TEST_P(CamStreamReaderAnswers, PassOnTheBodyOfAnOkOnly) {
    OneAnswerServer server(GetParam().bytes);
    CamStreamReader reader;
    QByteArray body;
    bool ended = false;
    // The body can also arrive in pieces, so each signal appends to what is there.
    QObject::connect(&reader, &CamStreamReader::readable, [&] { body += reader.Read(1 << 20); });
    QObject::connect(&reader, &CamStreamReader::ended, [&] { ended = true; });
    reader.Open(server.url(), QHostAddress());

    // An empty expected body means the stream has to end. The server keeps the connection open, so
    // after a good body no end is due and the wait must watch the body instead.
    const bool expectBody = !GetParam().body.isEmpty();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return expectBody ? body == GetParam().body : ended; }, kWaitMs));
    EXPECT_EQ(ended, !expectBody);
    EXPECT_EQ(body, GetParam().body);
    EXPECT_TRUE(server.request.startsWith("GET / HTTP/1.0\r\n"));
    EXPECT_TRUE(server.request.contains("\r\nHost: 127.0.0.1:"));
}

INSTANTIATE_TEST_SUITE_P(Reader, CamStreamReaderAnswers, ::testing::ValuesIn(kAnswers),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
