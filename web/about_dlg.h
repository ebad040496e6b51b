#pragma once

#include <QDialog>

#include "web/html_ctrl.h"

class BoxService;
class FilePaths;
class Settings;

// The About box: a small dialog without a title whose whole face is the About page. The page
// goes where the placeholder button of the dialog's layout stands.
class CAboutDlg : public QDialog {
    Q_OBJECT
  public:
    CAboutDlg(const Settings& settings, const FilePaths& paths, BoxService& boxes,
              QWidget* parent = nullptr);

    CHtmlCtrl& htmlCtrl() { return htmlCtrl_; }

  private:
    // Puts the page where the placeholder stood; the placeholder is destroyed.
    void OnInitDialog(QWidget* placeholder, const Settings& settings, const FilePaths& paths);

    CHtmlCtrl htmlCtrl_;
};

// Runs the About box over the program's active window (else the given one), above the room
// chat window.
void ShowAboutBox(const Settings& settings, const FilePaths& paths, BoxService& boxes,
                  QWidget* fallbackOwner);

// The dialog font of the About box: "Tahoma", 8 points (the system substitutes a near font).
QFont AboutDialogFont();
