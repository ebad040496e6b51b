// Viewer request heads read as the front door reads them: in pieces of any size, at most the
// head limit, until the first answer. The answer must not depend on how the bytes arrived,
// must come once the limit is reached, and is checked against a plain model of the head's end.
#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <random>
#include <string_view>

#include "webcam/request_head.h"

namespace {

void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// The length of the head through its first blank line (CR LF CR LF or LF LF); 0 when the
// bytes hold no blank line.
qsizetype ModelHeadLength(const QByteArray& bytes) {
    for (qsizetype at = 1; at < bytes.size(); ++at) {
        if (bytes[at] != '\n') {
            continue;
        }
        if (bytes[at - 1] == '\n' || (at >= 3 && bytes.sliced(at - 3, 4) == "\r\n\r\n")) {
            return at + 1;
        }
    }
    return 0;
}

// The request line's first word, as the viewer sent it.
QByteArray Method(const QByteArray& head) {
    const QByteArray line = head.left(head.indexOf('\n')).trimmed();
    return line.left(line.indexOf(' '));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    // The piece sizes follow from the input, so that a finding replays.
    std::minstd_rand random(std::uint32_t(std::hash<std::string_view>{}(
        std::string_view(input.constData(), std::size_t(input.size())))));

    QByteArray received;
    RequestHead head = RequestHead::Incomplete;
    while (head == RequestHead::Incomplete && received.size() < input.size() &&
           received.size() < kMaxRequestHeadBytes) {
        const qsizetype piece =
            std::min({qsizetype(1 + random() % 2048), input.size() - received.size(),
                      kMaxRequestHeadBytes - received.size()});
        received.append(input.sliced(received.size(), piece));
        head = ReadRequestHead(received);
        // The answer comes as soon as the head has ended, or the limit is reached.
        Require(head != RequestHead::Incomplete ||
                (ModelHeadLength(received) == 0 && received.size() < kMaxRequestHeadBytes));
    }

    const qsizetype headLength = ModelHeadLength(received);
    if (head != RequestHead::Incomplete) {
        // Everything up to the limit at once, or all of it, gives the same answer.
        Require(ReadRequestHead(input.left(kMaxRequestHeadBytes)) == head);
        Require(ReadRequestHead(input) == head);
    }
    switch (head) {
        case RequestHead::Incomplete:
            break;
        case RequestHead::TooLong:
            Require(headLength == 0 && received.size() == kMaxRequestHeadBytes);
            break;
        case RequestHead::Get:
            Require(headLength > 0 && Method(received) == "GET");
            break;
        case RequestHead::Head:
            Require(headLength > 0 && Method(received) == "HEAD");
            break;
        case RequestHead::OtherMethod:
            Require(headLength > 0 && Method(received) != "GET" && Method(received) != "HEAD");
            break;
        case RequestHead::Malformed:
            Require(headLength > 0);
            break;
    }
    return 0;
}
