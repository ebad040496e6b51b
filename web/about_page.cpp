/*
 * Assembles the About page as one HTML string: it loads the template, fills in the mail address
 * and swaps missing pictures for built-in ones.
 */
#include "web/about_page.h"

#include <QDir>
#include <QFile>

namespace {
const QString kPageResource = QStringLiteral(":/pages/about.html");
const QString kMailAddressMark = QStringLiteral("{{contactEmail}}");

struct AboutPicture {
    QString fileName;
    QString ownCopy;
};

const AboutPicture kPictures[] = {
    {QStringLiteral("send_questions.jpg"), QStringLiteral(":/pages/send_questions.svg")},
    {QStringLiteral("ok_button.jpg"), QStringLiteral(":/pages/ok_button.svg")},
};

// A resource that cannot be opened gives empty bytes, not an error.
QByteArray ResourceBytes(const QString& name) {
    QFile resource(name);
    return resource.open(QIODevice::ReadOnly) ? resource.readAll() : QByteArray();
}

// The picture travels inside the page's text, so showing it needs no file.
QString SvgDataUrl(const QString& resource) {
    return QStringLiteral("data:image/svg+xml;base64,") +
           QString::fromLatin1(ResourceBytes(resource).toBase64());
}

QString SourceAttribute(const QString& source) {
    return QStringLiteral("src=\"%1\"").arg(source);
}
}  // namespace

QString AboutPageHtml(const QString& dataFolder, const QString& mailAddress) {
    QString html = QString::fromUtf8(ResourceBytes(kPageResource));
    // Escaped because it lands in markup: an & becomes &amp;.
    html.replace(kMailAddressMark, mailAddress.toHtmlEscaped());
    const QDir folder(dataFolder);
    for (const AboutPicture& picture : kPictures) {
        if (!QFile::exists(folder.filePath(picture.fileName))) {
            // Matches the attribute literally, so the template must write src="ok_button.jpg" with
            // double quotes and no path.
            html.replace(SourceAttribute(picture.fileName),
                         SourceAttribute(SvgDataUrl(picture.ownCopy)));
        }
    }
    return html;
}
