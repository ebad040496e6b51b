#pragma once

#include <QDialog>

// The About box: the program icon, the program's name with its version, and OK.
class CSignUpAboutDlg : public QDialog {
    Q_OBJECT
  public:
    explicit CSignUpAboutDlg(QWidget* parent = nullptr);
};
