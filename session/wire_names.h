#pragma once

#include <QHash>
#include <QString>
#include <deque>
#include <string>
#include <string_view>

// Text on the wire is 8-bit and passes through unchanged. Bytes that are valid UTF-8 are
// shown as UTF-8; any other bytes as Windows-1252, never as replacement characters.
QString TextFromWire(std::string_view bytes);

// The names the server sent, each kept with its bytes, so that a name shown from bytes
// that are not UTF-8 goes back to the server byte for byte. Text of our own (typed, or
// valid UTF-8 from the server) goes out as UTF-8. The oldest names are forgotten beyond a
// bound, so that a server cannot make the table grow without end.
class WireNames {
  public:
    static constexpr std::size_t kMaxKept = 100000;

    // The name as shown; remembers its bytes when they are not UTF-8.
    QString FromWire(std::string_view bytes);
    // The bytes a shown name came with, or the text as UTF-8.
    std::string ToWire(const QString& text) const;

  private:
    QHash<QString, std::string> bytesOf_;
    std::deque<QString> order_;
};
