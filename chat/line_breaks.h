#pragma once

#include <QString>

// The text with every line break (CR LF, CR, LF, vertical tab, form feed, next line, and the
// Unicode line and paragraph separators) turned into one blank, so that it shows as one line.
QString WithLineBreaksAsBlanks(const QString& text);
