/*
 * Shows the settings and the server list in a modal dialog and stores them only on OK. The
 * constructor copies the current values into the widgets and keeps the host list as read, which
 * WriteHosts later compares with the edited one. accept() writes the hosts first and the settings
 * after them, so a failed write leaves the settings unchanged and the dialog open. Cancel writes
 * neither. RunPreferencesDialog tells its caller whether there is something to apply.
 */
#include "app/preferences_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "resources/dialog_units.h"
#include "resources/window_placement.h"
#include "session/box_service.h"
#include "session/file_paths.h"
#include "session/line_file.h"
#include "session/settings.h"

namespace {
// These are the values stored in the settings; the combo box keeps them as item data behind the
// visible labels.
const QString kClassicTheme = QStringLiteral("classic");
const QString kReadableTheme = QStringLiteral("readable");

QCheckBox* CheckBox(const QString& text, bool checked) {
    auto* box = new QCheckBox(text);
    box->setChecked(checked);
    return box;
}
}  // namespace

// The widgets are created without parents and get them when the pages' layouts take them in. A
// hosts file that yields no lines object counts as an empty list.
CPreferencesDlg::CPreferencesDlg(Settings& settings, const FilePaths& paths, BoxService& boxes,
                                 std::function<void()> configureEncoder, QWidget* parent)
    : QDialog(parent),
      settings_(settings),
      paths_(paths),
      boxes_(boxes),
      runEncoderDialog_(std::move(configureEncoder)),
      hostsAtStart_(line_file::ReadLines(paths.hostsFile()).value_or(QStringList())),
      reconnect_(CheckBox(QStringLiteral("&Log on again by itself when the connection is lost"),
                          settings.reconnect())),
      notifications_(CheckBox(QStringLiteral("Desktop &notifications"), settings.notifications())),
      showTimes_(
          CheckBox(QStringLiteral("Show the &time before each chat line"), settings.showTimes())),
      joinsAndLeaves_(CheckBox(QStringLiteral("Show who &joins and leaves the room"),
                               settings.showJoinsAndLeaves())),
      theme_(new QComboBox),
      port_(new QSpinBox),
      hosts_(new QListWidget),
      addHost_(new QPushButton(QStringLiteral("&Add"))),
      up_(new QPushButton(QStringLiteral("&Up"))),
      down_(new QPushButton(QStringLiteral("&Down"))),
      remove_(new QPushButton(QStringLiteral("&Remove"))),
      configureEncoder_(new QPushButton(QStringLiteral("Configure &Encoder..."))) {
    // Set first because the dialog's size is computed from this font at the end of the
    // constructor.
    setFont(DialogFont());
    setWindowTitle(QStringLiteral("Preferences"));
    // The pages are white: their labels take the dark text colour, not the light one of
    // labels on the dialog's own background.
    setStyleSheet(
        QStringLiteral("QTabWidget QLabel, QTabWidget QCheckBox { color: palette(text); }"));
    auto* pages = new QTabWidget;
    pages->addTab(SettingsPage(), QStringLiteral("General"));
    pages->addTab(HostsPage(), QStringLiteral("Servers"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &CPreferencesDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CPreferencesDlg::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    layout->addWidget(buttons);
    const DialogUnits units(font());
    resize(units.ToPixels(260, 180));
}

QWidget* CPreferencesDlg::SettingsPage() {
    theme_->addItem(QStringLiteral("Classic"), kClassicTheme);
    theme_->addItem(QStringLiteral("Readable"), kReadableTheme);
    // The indexes follow the order of the two addItem calls. Any value other than "readable"
    // selects Classic, so a stored "other" becomes "classic" when the user presses OK.
    theme_->setCurrentIndex(settings_.theme() == kReadableTheme ? 1 : 0);
    // The range must come before the value: a QSpinBox starts with 0 to 99, and a port of 5000
    // would be cut to 99. A stored 0 shows as 1.
    port_->setRange(1, 65535);
    port_->setValue(settings_.serverPort());
    // Runs immediately and does not depend on whether this dialog ends with OK or Cancel.
    connect(configureEncoder_, &QPushButton::clicked, this, [this] {
        if (runEncoderDialog_) {
            runEncoderDialog_();
        }
    });
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    form->addRow(reconnect_);
    form->addRow(notifications_);
    form->addRow(showTimes_);
    form->addRow(joinsAndLeaves_);
    form->addRow(QStringLiteral("Colour t&heme:"), theme_);
    form->addRow(QStringLiteral("Server &port:"), port_);
    form->addRow(configureEncoder_);
    return page;
}

// Double-click or F2 edits a host in place.
QWidget* CPreferencesDlg::HostsPage() {
    FillHosts();
    connect(addHost_, &QPushButton::clicked, this, &CPreferencesDlg::AddHost);
    connect(up_, &QPushButton::clicked, this, [this] { MoveCurrentHost(-1); });
    connect(down_, &QPushButton::clicked, this, [this] { MoveCurrentHost(1); });
    connect(remove_, &QPushButton::clicked, this, &CPreferencesDlg::RemoveCurrentHost);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {addHost_, up_, down_, remove_}) {
        buttons->addWidget(button);
    }
    // The stretch takes up the spare height and keeps the buttons at the top.
    buttons->addStretch();
    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    layout->addWidget(hosts_);
    layout->addLayout(buttons);
    return page;
}

void CPreferencesDlg::FillHosts() {
    for (const QString& host : hostsAtStart_) {
        auto* item = new QListWidgetItem(host, hosts_);
        // List items are not editable by default.
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    // Gives Up, Down and Remove a host to work on from the start; in an empty list no row becomes
    // current.
    hosts_->setCurrentRow(0);
}

// Appends an empty entry and opens its editor at once, so the user can type the name straight
// away.
void CPreferencesDlg::AddHost() {
    auto* item = new QListWidgetItem(hosts_);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    hosts_->setCurrentItem(item);
    hosts_->editItem(item);
}

void CPreferencesDlg::MoveCurrentHost(int step) {
    const int row = hosts_->currentRow();
    const int target = row + step;
    // currentRow() is -1 when nothing is selected; a step of 1 would then give the valid-looking
    // target 0, hence the separate test of row. At the ends the move is ignored: with 3 hosts, row
    // 2 and step 1 give 3, which equals count().
    if (row < 0 || target < 0 || target >= hosts_->count()) {
        return;
    }
    // takeItem hands the item over without deleting it, and insertItem gives it back to the list.
    // The target still fits after the removal: from a, b, c, taking row 0 leaves b, c, and
    // inserting at 1 gives b, a, c.
    QListWidgetItem* item = hosts_->takeItem(row);
    hosts_->insertItem(target, item);
    // Taking the item out moved the selection elsewhere; restoring it lets repeated presses move
    // the same host.
    hosts_->setCurrentItem(item);
}

void CPreferencesDlg::RemoveCurrentHost() {
    // Deleting an item also removes it from its list. Without a current item this deletes a null
    // pointer, which does nothing.
    delete hosts_->currentItem();
}

// Blank entries are dropped; a host is one line.
QStringList CPreferencesDlg::ListedHosts() const {
    QStringList listed;
    for (int row = 0; row < hosts_->count(); ++row) {
        // simplified() trims the ends and reduces inner white space to single spaces, line breaks
        // included.
        const QString host = hosts_->item(row)->text().simplified();
        if (line_file::IsSingleLine(host)) {
            listed << host;
        }
    }
    return listed;
}

// Returns true when accept() may go on, which includes the case where nothing had to be written.
bool CPreferencesDlg::WriteHosts() {
    const QStringList listed = ListedHosts();
    // An unchanged list leaves the file alone, also after a host was moved up and down again. The
    // cleaned list is compared with the raw lines, so stray spaces in the file count as a change.
    if (listed == hostsAtStart_) {
        return true;
    }
    QString failure;
    if (line_file::WriteLines(paths_.hostsFile(), listed, line_file::Access::Normal, &failure)) {
        return true;
    }
    boxes_.Show({.text = QStringLiteral("The server list could not be written: ") + failure,
                 .caption = kApplicationTitle,
                 .icon = BoxIcon::Exclamation,
                 .owner = this});
    return false;
}

// Hosts go first because their failure is the one that stops the rest: the user sees the reason
// and can correct the list or cancel.
void CPreferencesDlg::accept() {
    if (!WriteHosts()) {
        return;
    }
    using namespace setting_keys;
    settings_.setValue(kReconnect, reconnect_->isChecked());
    settings_.setValue(kNotifications, notifications_->isChecked());
    settings_.setValue(kShowTimes, showTimes_->isChecked());
    settings_.setValue(kShowJoinsAndLeaves, joinsAndLeaves_->isChecked());
    // Stores the item data, such as "readable", not the label.
    settings_.setValue(kTheme, theme_->currentData().toString());
    settings_.setValue(kServerPort, port_->value());
    // Only the base class closes the dialog and sets the Accepted result.
    QDialog::accept();
}

bool RunPreferencesDialog(Settings& settings, const FilePaths& paths, BoxService& boxes,
                          std::function<void()> configureEncoder, QWidget* fallbackOwner) {
    CPreferencesDlg dialog(settings, paths, boxes, std::move(configureEncoder),
                           OwnerWindow(fallbackOwner));
    KeepAboveProgramWindows(dialog);
    // exec() blocks until the dialog closes, so the dialog can live on the stack. Cancel and
    // closing the window both give false.
    return dialog.exec() == QDialog::Accepted;
}
