#include "app/colour_emoji.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QRawFont>
#include <array>

#include "web/web_page_fonts.h"

namespace {
const QString kColourEmojiFamily = QStringLiteral("Noto Color Emoji");

// Emoji that text fonts draw in black and white when they have them, from the two blocks
// such fonts cover: a face and a heart.
constexpr std::array<char32_t, 2> kEmojiProbes = {U'\U0001F600', U'\u2764'};

// Emoji-free text fonts, metric-compatible with the common Windows families, by kind.
const QStringList kSansStandIns = {QStringLiteral("Liberation Sans"), QStringLiteral("Noto Sans"),
                                   QStringLiteral("Nimbus Sans")};
const QStringList kSerifStandIns = {QStringLiteral("Liberation Serif"),
                                    QStringLiteral("Noto Serif"), QStringLiteral("Nimbus Roman")};
const QStringList kFixedStandIns = {QStringLiteral("Liberation Mono"),
                                    QStringLiteral("Noto Sans Mono")};

bool DrawsEmojiItself(const QString& family) {
    const QRawFont font = QRawFont::fromFont(QFont(family));
    for (const char32_t emoji : kEmojiProbes) {
        if (font.supportsCharacter(emoji)) {
            return true;
        }
    }
    return false;
}

// The text font that the family resolves to, or, when that one has emoji of its own, the
// first installed emoji-free stand-in of its kind.
QString EmojiFreeTextFamily(const QString& family, const QStringList& standIns) {
    const QString resolved = QFontInfo(QFont(family)).family();
    if (!DrawsEmojiItself(resolved)) {
        return resolved;
    }
    const QStringList installed = QFontDatabase::families();
    for (const QString& standIn : standIns) {
        if (installed.contains(standIn) && !DrawsEmojiItself(standIn)) {
            return standIn;
        }
    }
    return resolved;
}

bool IsSerif(const QString& family) {
    return !family.contains(QStringLiteral("Sans")) &&
           (family.contains(QStringLiteral("Serif")) || family.contains(QStringLiteral("Roman")));
}

// The families the client's widgets name, the application font's included.
QStringList WidgetFontFamilies() {
    return {QStringLiteral("Times New Roman"), QStringLiteral("Arial"),
            QStringLiteral("MS Sans Serif"), QApplication::font().family()};
}

void PreferColourEmojiInWidgets() {
    for (const QString& family : WidgetFontFamilies()) {
        const QString text =
            EmojiFreeTextFamily(family, IsSerif(family) ? kSerifStandIns : kSansStandIns);
        QFont::insertSubstitutions(family, {text, kColourEmojiFamily});
    }
}

const QStringList& StandInsOfKind(WebFontKind kind) {
    switch (kind) {
        case WebFontKind::Serif:
            return kSerifStandIns;
        case WebFontKind::Sans:
            return kSansStandIns;
        case WebFontKind::Fixed:
            return kFixedStandIns;
    }
    return kSansStandIns;
}

void PreferColourEmojiInWebPages() {
    ChooseWebPageFonts([](const QString& family, WebFontKind kind) {
        return EmojiFreeTextFamily(family, StandInsOfKind(kind));
    });
}
}  // namespace

void PreferColourEmoji() {
    if (!QFontDatabase::families().contains(kColourEmojiFamily)) {
        return;
    }
    PreferColourEmojiInWidgets();
    PreferColourEmojiInWebPages();
}
