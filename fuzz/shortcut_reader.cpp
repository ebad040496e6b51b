// Arbitrary bytes as the content of an internet shortcut. The address is one line's value
// cut to its length, and a shortcut whose first lines name an address keeps that address
// whatever follows.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "app/internet_shortcut.h"

namespace {

void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

const QByteArray kKnownStart = "[InternetShortcut]\r\nURL=http://known.example/\r\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray content(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString url = ShortcutUrlIn(content);
    Require(url.size() <= kMaxShortcutUrlLength);
    Require(!url.contains(QLatin1Char('\n')));
    Require(ShortcutUrlIn(kKnownStart + content) == QStringLiteral("http://known.example/"));
    return 0;
}
