/*
 * Decodes wire bytes strictly as UTF-8 first and falls back to Windows-1252, which has a character
 * for each byte value. FromWire also stores the bytes of a fallback name under its shown text, and
 * ToWire looks that text up before it encodes as UTF-8, so a name must have passed through
 * FromWire for its own bytes to come back.
 */
#include "session/wire_names.h"

#include <QStringDecoder>
#include <array>

namespace {

// Windows-1252 where it differs from Latin-1 (0x80 to 0x9F); the five bytes it leaves
// undefined keep their C1 code points.
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QString FromWindows1252(std::string_view bytes) {
    QString text;
    text.reserve(qsizetype(bytes.size()));
    for (const char byte : bytes) {
        const auto code = static_cast<unsigned char>(byte);
        // Byte 0x80 takes entry 0, the euro sign U+20AC; 0xE9 lies outside the table and stays
        // U+00E9.
        text += QChar(code >= 0x80 && code < 0xA0 ? kWindows1252High[code - 0x80] : code);
    }
    return text;
}

bool DecodeUtf8(std::string_view bytes, QString& text) {
    // Stateless makes a sequence cut off at the end an error instead of a wait for more bytes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    text = decoder(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    return !decoder.hasError();
}

}  // namespace

QString TextFromWire(std::string_view bytes) {
    QString text;
    return DecodeUtf8(bytes, text) ? text : FromWindows1252(bytes);
}

QString WireNames::FromWire(std::string_view bytes) {
    QString text;
    if (DecodeUtf8(bytes, text)) {
        // The latest arrival decides: this text now goes back as UTF-8, not as bytes kept earlier.
        bytesOf_.remove(text);
        return text;
    }
    text = FromWindows1252(bytes);
    if (!bytesOf_.contains(text)) {
        if (order_.size() >= kMaxKept) {
            bytesOf_.remove(order_.front());
            order_.pop_front();
        }
        order_.push_back(text);
    }
    bytesOf_.insert(text, std::string(bytes));
    return text;
}

std::string WireNames::ToWire(const QString& text) const {
    const auto found = bytesOf_.constFind(text);
    return found != bytesOf_.cend() ? *found : text.toUtf8().toStdString();
}
