#pragma once

#include <QByteArray>

// What a viewer's request head, read so far, asks for.
enum class RequestHead { Incomplete, Get, Head, OtherMethod, Malformed, TooLong };

// The longest request head a viewer may send, blank line included.
inline constexpr qsizetype kMaxRequestHeadBytes = 8 * 1024;

// Reads the request line once the head has ended at its blank line (CR LF or bare LF).
RequestHead ReadRequestHead(const QByteArray& received);
