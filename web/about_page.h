#pragma once

#include <QString>

// The About page from the resources, with its mail link going to `mailAddress`. Its pictures
// are read from `dataFolder` (the page's base); a picture missing there is replaced by the
// program's own copy, so that the page never shows a broken picture.
QString AboutPageHtml(const QString& dataFolder, const QString& mailAddress);
