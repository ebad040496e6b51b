/*
 * Builds a fixed-size dialog from an icon, a version label and an OK button, all owned by the
 * dialog as their Qt parent.
 */
#include "signup/sign_up_about_dlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "resources/dialog_units.h"
#include "signup/program_icon.h"
#include "signup/program_name.h"

CSignUpAboutDlg::CSignUpAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About ") + kProgramName);
    setFont(DialogFont());

    auto* icon = new QLabel(this);
    icon->setPixmap(ProgramIcon().pixmap(32, 32));
    auto* version = new QLabel(kProgramName + QStringLiteral(" Version 1.0"), this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* row = new QHBoxLayout;
    row->addWidget(icon);
    // Stretch 1 gives spare width to the text, not to the icon.
    row->addWidget(version, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
    // Keeps the dialog at the size its contents ask for, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
