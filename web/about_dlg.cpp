/*
 * Builds the About box around an HTML control and runs it as a modal dialog. The constructor fixes
 * the font, then the size, then lets a placeholder button mark the rectangle that the page takes
 * over.
 */
#include "web/about_dlg.h"

#include <QPushButton>
#include <QShortcut>
#include <QUrl>

#include "resources/dialog_units.h"
#include "resources/window_placement.h"
#include "session/file_paths.h"
#include "session/settings.h"
#include "web/about_page.h"

CAboutDlg::CAboutDlg(const Settings& settings, const FilePaths& paths, BoxService& boxes,
                     QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint), htmlCtrl_(settings, boxes) {
    // Must come before the dialog units are worked out, since they are measured from this font.
    setFont(AboutDialogFont());
    const DialogUnits units(font());
    setFixedSize(units.ToPixels(255, 191));
    auto* placeholder = new QPushButton(QStringLiteral("Button1"), this);
    placeholder->setGeometry(units.ToPixels(1, 0, 253, 189));
    OnInitDialog(placeholder, settings, paths);
    // The page takes the keys it is given, Escape too: the box still cancels on it.
    new QShortcut(QKeySequence::Cancel, this, this, &QDialog::reject);
}

void CAboutDlg::OnInitDialog(QWidget* placeholder, const Settings& settings,
                             const FilePaths& paths) {
    // The rectangle is copied before the placeholder is deleted, because it is needed afterwards.
    const QRect pageRect = placeholder->geometry();
    delete placeholder;
    htmlCtrl_.CreateChild(pageRect, this);
    htmlCtrl_.setHtml(AboutPageHtml(paths.dataFolder(), settings.contactEmail()),
                      QUrl::fromLocalFile(paths.dataFolder()));
}

void ShowAboutBox(const Settings& settings, const FilePaths& paths, BoxService& boxes,
                  QWidget* fallbackOwner) {
    // The dialog can live on the stack because `exec` returns only when it has been closed.
    CAboutDlg dialog(settings, paths, boxes, OwnerWindow(fallbackOwner));
    KeepAboveProgramWindows(dialog);
    dialog.exec();
}

QFont AboutDialogFont() {
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    font.setStyleHint(QFont::SansSerif);
    return font;
}
