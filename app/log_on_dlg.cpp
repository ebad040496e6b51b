/*
 * Asks for a user name and password in a modal dialog and turns the way it ended into an answer
 * for the session. The dialog's accept() checks the input, writes the log-on file and stores the
 * credentials line before it closes; the prompt reads that line only after an accepted result.
 * Each prompt builds its own dialog on the stack, so nothing typed carries over to the next one.
 */
#include "app/log_on_dlg.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "resources/dialog_units.h"
#include "resources/normal_cursor.h"
#include "resources/window_placement.h"
#include "session/box_service.h"
#include "session/log_on_file.h"

namespace {
QLabel* AddLabel(QDialog* dialog, const DialogUnits& units, const QString& text, QRect rect) {
    auto* label = new QLabel(text, dialog);
    label->setGeometry(units.ToPixels(rect.x(), rect.y(), rect.width(), rect.height()));
    return label;
}

QLineEdit* AddEdit(QDialog* dialog, const DialogUnits& units, QRect rect) {
    auto* edit = new QLineEdit(dialog);
    edit->setGeometry(units.ToPixels(rect.x(), rect.y(), rect.width(), rect.height()));
    return edit;
}

QPushButton* AddButton(QDialog* dialog, const DialogUnits& units, const QString& text, QRect rect) {
    auto* button = new QPushButton(text, dialog);
    button->setGeometry(units.ToPixels(rect.x(), rect.y(), rect.width(), rect.height()));
    return button;
}
}  // namespace

CLogOnDlg::CLogOnDlg(const LogOnFile& logOnFile, BoxService& boxes, QWidget* parent)
    : QDialog(parent), logOnFile_(logOnFile), boxes_(boxes) {
    setWindowTitle(QStringLiteral("Password and Username"));
    setFont(DialogFont());
    // Built from the dialog's font, so setFont has to come first or the layout is measured for
    // another font.
    const DialogUnits units(font());
    setFixedSize(units.ToPixels(185, 105));

    // Created in tab order: user name, password, OK, Cancel.
    AddLabel(this, units, QStringLiteral("User Name"), {13, 21, 51, 8});
    userNameBox_ = AddEdit(this, units, {71, 16, 107, 14});
    AddLabel(this, units, QStringLiteral("Password"), {14, 47, 32, 8});
    passwordBox_ = AddEdit(this, units, {71, 42, 107, 14});
    passwordBox_->setEchoMode(QLineEdit::Password);
    QPushButton* ok = AddButton(this, units, QStringLiteral("OK"), {13, 84, 50, 14});
    ok->setDefault(true);
    QPushButton* cancel = AddButton(this, units, QStringLiteral("Cancel"), {125, 84, 50, 14});
    connect(ok, &QPushButton::clicked, this, &CLogOnDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CLogOnDlg::reject);
}

void CLogOnDlg::accept() {
    const QString userName = userNameBox_->text();
    const QString password = passwordBox_->text();
    // Cleared before the check, so a refused attempt also loses its password and the user starts
    // with two empty boxes.
    userNameBox_->clear();
    passwordBox_->clear();
    // Only the name is required: an empty password passes, and so does a name made of blanks.
    // Returning without QDialog::accept() keeps the dialog open.
    if (userName.isEmpty()) {
        boxes_.Show({.text = QStringLiteral("please provide username"),
                     .caption = kApplicationTitle,
                     .owner = this});
        return;
    }
    QString failure;
    if (!logOnFile_.Write(userName, password, &failure)) {
        boxes_.Show({.text = QStringLiteral("The log-on file ") + logOnFile_.path() +
                             QStringLiteral(" cannot be written: ") + failure +
                             QStringLiteral(". This log-on goes on with the name and "
                                            "password you typed."),
                     .caption = kApplicationTitle,
                     .icon = BoxIcon::Exclamation,
                     .owner = this});
    }
    // Reached whether or not the write succeeded; a dialog that ends in another way leaves the
    // line empty.
    credentialsLine_ = CredentialsLine(userName, password);
    QDialog::accept();
}

void CLogOnDlg::closeEvent(QCloseEvent* event) {
    // QDialog's own handler would reject the dialog, and the prompt could not tell the close box
    // from Cancel. The code 2 differs from Rejected (0) and Accepted (1).
    event->accept();
    done(kClosed);
}

LogOnAnswer LogOnDialogPrompt::AskForLogOn() {
    const NormalCursorWhileModal normalCursor;
    CLogOnDlg dialog(logOnFile_, boxes_, OwnerWindow(parent_));
    KeepAboveProgramWindows(dialog);
    switch (dialog.exec()) {
        case QDialog::Accepted:
            return {.choice = LogOnAnswer::Choice::Ok, .credentialsLine = dialog.credentialsLine()};
        case CLogOnDlg::kClosed:
            return {.choice = LogOnAnswer::Choice::Close};
        // Rejected arrives here, from the Cancel button or the Escape key.
        default:
            return {.choice = LogOnAnswer::Choice::Cancel};
    }
}
