#pragma once

#include <QDialog>
#include <functional>

class BoxService;
class FilePaths;
class QCheckBox;
class QComboBox;
class QListWidget;
class QPushButton;
class QSpinBox;
class Settings;

// Options > Preferences...: the settings a user may change without an INI file, and the
// server list, where a dead host can be dropped. OK writes them; the caller applies them.
class CPreferencesDlg : public QDialog {
    Q_OBJECT
  public:
    CPreferencesDlg(Settings& settings, const FilePaths& paths, BoxService& boxes,
                    std::function<void()> configureEncoder, QWidget* parent = nullptr);

    QCheckBox* reconnectBox() const { return reconnect_; }
    QCheckBox* notificationsBox() const { return notifications_; }
    QCheckBox* showTimesBox() const { return showTimes_; }
    QCheckBox* joinsAndLeavesBox() const { return joinsAndLeaves_; }
    QComboBox* themeBox() const { return theme_; }
    QSpinBox* portBox() const { return port_; }
    QListWidget* hostsList() const { return hosts_; }
    QPushButton* addHostButton() const { return addHost_; }
    QPushButton* upButton() const { return up_; }
    QPushButton* downButton() const { return down_; }
    QPushButton* removeButton() const { return remove_; }
    QPushButton* configureEncoderButton() const { return configureEncoder_; }

    void accept() override;

  private:
    QWidget* SettingsPage();
    QWidget* HostsPage();
    void FillHosts();
    void AddHost();
    void MoveCurrentHost(int step);
    void RemoveCurrentHost();
    QStringList ListedHosts() const;
    bool WriteHosts();

    Settings& settings_;
    const FilePaths& paths_;
    BoxService& boxes_;
    std::function<void()> runEncoderDialog_;
    QStringList hostsAtStart_;
    QCheckBox* reconnect_;
    QCheckBox* notifications_;
    QCheckBox* showTimes_;
    QCheckBox* joinsAndLeaves_;
    QComboBox* theme_;
    QSpinBox* port_;
    QListWidget* hosts_;
    QPushButton* addHost_;
    QPushButton* up_;
    QPushButton* down_;
    QPushButton* remove_;
    QPushButton* configureEncoder_;
};

// Runs the dialog over the active window; true when the user chose OK.
bool RunPreferencesDialog(Settings& settings, const FilePaths& paths, BoxService& boxes,
                          std::function<void()> configureEncoder, QWidget* fallbackOwner);
