#include "webcam/request_head.h"

#include <QList>

namespace {
qsizetype HeadEnd(const QByteArray& received) {
    const qsizetype crlf = received.indexOf("\r\n\r\n");
    const qsizetype lf = received.indexOf("\n\n");
    if (crlf < 0) {
        return lf;
    }
    return lf < 0 ? crlf : std::min(crlf, lf);
}
}  // namespace

RequestHead ReadRequestHead(const QByteArray& received) {
    const qsizetype end = HeadEnd(received);
    if (end < 0 || end >= kMaxRequestHeadBytes) {
        return received.size() >= kMaxRequestHeadBytes ? RequestHead::TooLong
                                                       : RequestHead::Incomplete;
    }
    const QByteArray requestLine = received.left(received.indexOf('\n')).trimmed();
    const QList<QByteArray> words = requestLine.split(' ');
    if (words.size() < 2 || words.size() > 3 || words.at(1).isEmpty()) {
        return RequestHead::Malformed;
    }
    if (words.at(0) == "GET") {
        return RequestHead::Get;
    }
    return words.at(0) == "HEAD" ? RequestHead::Head : RequestHead::OtherMethod;
}
