#pragma once

#include <QString>
#include <functional>

enum class WebFontKind { Serif, Sans, Fixed };

// Sets each generic font family of the web pages (standard, serif, sans-serif, fixed) to the
// family that choose gives for its present family and its kind.
void ChooseWebPageFonts(
    const std::function<QString(const QString& family, WebFontKind kind)>& choose);
