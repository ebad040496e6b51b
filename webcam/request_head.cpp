/*
 * Classifies the bytes received so far, keeping no state between calls: the caller passes the
 * whole buffer again after each read until the result is no longer Incomplete. Only the request
 * line is examined; header lines are skipped.
 */
#include "webcam/request_head.h"

#include <QList>

namespace {
// The length of the head through its first blank line; -1 while it has none.
qsizetype HeadLength(const QByteArray& received) {
    const qsizetype crlf = received.indexOf("\r\n\r\n");
    const qsizetype lf = received.indexOf("\n\n");
    if (crlf < 0) {
        return lf < 0 ? -1 : lf + 2;
    }
    // With both kinds of blank line present, the earlier end counts. "GET / HTTP/1.0" with CR LF
    // CR LF has its match at 14, so its length is 18.
    return lf < 0 ? crlf + 4 : std::min(crlf + 4, lf + 2);
}
}  // namespace

RequestHead ReadRequestHead(const QByteArray& received) {
    const qsizetype length = HeadLength(received);
    if (length < 0 || length > kMaxRequestHeadBytes) {
        // A full buffer without a blank line can't become a valid head any more, so waiting stops.
        return received.size() >= kMaxRequestHeadBytes ? RequestHead::TooLong
                                                       : RequestHead::Incomplete;
    }
    const QByteArray requestLine = received.left(received.indexOf('\n')).trimmed();
    const QList<QByteArray> words = requestLine.split(' ');
    // Two words are allowed, as in "GET /" without a version. Doubled spaces yield empty words, so
    // "GET  /" is malformed.
    if (words.size() < 2 || words.size() > 3 || words.at(1).isEmpty()) {
        return RequestHead::Malformed;
    }
    // Methods are compared with case, so "get" counts as OtherMethod.
    if (words.at(0) == "GET") {
        return RequestHead::Get;
    }
    return words.at(0) == "HEAD" ? RequestHead::Head : RequestHead::OtherMethod;
}
