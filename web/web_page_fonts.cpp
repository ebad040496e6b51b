/*
 * Works on the default profile's settings, which views on that profile inherit unless their own
 * settings name a font.
 */
#include "web/web_page_fonts.h"

#include <QWebEngineProfile>
#include <QWebEngineSettings>

void ChooseWebPageFonts(
    const std::function<QString(const QString& family, WebFontKind kind)>& choose) {
    QWebEngineSettings* settings = QWebEngineProfile::defaultProfile()->settings();
    const struct {
        QWebEngineSettings::FontFamily generic;
        WebFontKind kind;
    } generics[] = {
        {QWebEngineSettings::StandardFont, WebFontKind::Serif},
        {QWebEngineSettings::SerifFont, WebFontKind::Serif},
        {QWebEngineSettings::SansSerifFont, WebFontKind::Sans},
        {QWebEngineSettings::FixedFont, WebFontKind::Fixed},
    };
    // The present family is read back from the settings, so a second call hands choose what the
    // first one set.
    for (const auto& [generic, kind] : generics) {
        settings->setFontFamily(generic, choose(settings->fontFamily(generic), kind));
    }
}
