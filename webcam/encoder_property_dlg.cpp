/*
 * Builds a fixed-size dialog of five tabs from the stored settings, and writes the edited values
 * back on OK. The profile box drives two read-only labels: each change of the selection looks the
 * profile up again and rewrites both texts. Nothing reaches the settings or the encoder before
 * OnOK, so cancelling needs no undo. ConfigureEncoder builds the dialog on the stack and runs it
 * modally.
 */
#include "webcam/encoder_property_dlg.h"

#include <QComboBox>
#include <QCursor>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

#include "resources/dialog_units.h"
#include "resources/window_placement.h"
#include "session/settings.h"
#include "webcam/broadcast_encoder.h"
#include "webcam/encoder_profiles.h"

namespace {
// Never fails: a stored name that matches no profile, such as an empty one, gives the default
// profile. The second lookup can be dereferenced because the table contains the default name.
const EncoderProfile& ProfileNamed(const QString& name) {
    const EncoderProfile* chosen = FindEncoderProfile(name);
    return chosen ? *chosen : *FindEncoderProfile(kDefaultProfileName);
}

QLabel* FactsLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    // Plain text keeps the line breaks of the facts, which rich text would fold into spaces.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}
}  // namespace

// The edits, the boxes and the facts labels start without a parent; the form layout of their page
// adopts them, and the tab widget adopts the page. The tab widget and the buttons are children of
// the dialog from the start, as PlaceControls positions them by hand.
CEncoderPropertyDlg::CEncoderPropertyDlg(Settings& settings, CBroadcastEncoder& encoder,
                                         QWidget* parent)
    : QDialog(parent),
      settings_(settings),
      encoder_(encoder),
      pages_(new QTabWidget(this)),
      videoInput_(new QLineEdit(settings.videoInput())),
      audioInput_(new QLineEdit(settings.audioInput())),
      profile_(new QComboBox),
      port_(new QSpinBox),
      videoFacts_(FactsLabel(nullptr)),
      audioFacts_(FactsLabel(nullptr)),
      okButton_(new QPushButton(QStringLiteral("OK"), this)),
      cancelButton_(new QPushButton(QStringLiteral("Cancel"), this)) {
    // Must come before PlaceControls, which converts dialog units with the dialog's font.
    setFont(DialogFont());
    setWindowTitle(QStringLiteral("Encoder Property page"));
    // The pages are white: their labels take the dark text colour, not the white of labels on
    // the dialog's own background.
    setStyleSheet(QStringLiteral("QTabWidget QLabel { color: palette(text); }"));
    pages_->addTab(SourcesPage(), QStringLiteral("Sources"));
    pages_->addTab(ProfilePage(), QStringLiteral("Profile"));
    pages_->addTab(BroadcastPage(), QStringLiteral("Broadcast"));
    pages_->addTab(FactsPage(videoFacts_), QStringLiteral("Video"));
    pages_->addTab(FactsPage(audioFacts_), QStringLiteral("Audio"));
    // Filling the profile box changed its selection before the signal below was connected, so the
    // first texts are set by hand here.
    ShowProfileFacts();
    okButton_->setDefault(true);
    PlaceControls();
    connect(profile_, &QComboBox::currentIndexChanged, this,
            &CEncoderPropertyDlg::ShowProfileFacts);
    connect(okButton_, &QPushButton::clicked, this, &CEncoderPropertyDlg::OnOK);
    connect(cancelButton_, &QPushButton::clicked, this, &CEncoderPropertyDlg::reject);
}

QWidget* CEncoderPropertyDlg::SourcesPage() {
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    form->addRow(QStringLiteral("Video input:"), videoInput_);
    form->addRow(QStringLiteral("Audio input:"), audioInput_);
    return page;
}

QWidget* CEncoderPropertyDlg::ProfilePage() {
    // Adding the first item already selects it; the stored choice is therefore set only after the
    // loop.
    for (const EncoderProfile& profile : EncoderProfiles()) {
        profile_->addItem(profile.name);
    }
    // setCurrentText picks an item only on an exact match, so the stored name goes through
    // ProfileNamed first, which gives the table's spelling or the default.
    profile_->setCurrentText(ProfileNamed(settings_.encoderProfile()).name);
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    form->addRow(QStringLiteral("Profile:"), profile_);
    return page;
}

QWidget* CEncoderPropertyDlg::BroadcastPage() {
    // The range comes before the value: a new spin box stops at 99 and would cut a stored 8080
    // down to that. Port 0 is left out because listening on it lets the system pick a port.
    port_->setRange(1, 65535);
    port_->setValue(settings_.encoderPort());
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    form->addRow(QStringLiteral("HTTP port:"), port_);
    return page;
}

QWidget* CEncoderPropertyDlg::FactsPage(QLabel* facts) {
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    form->addRow(facts);
    return page;
}

// Rates are kept in bits per second and shown in thousands: the 320 x 240 profile, with 224000 and
// 32000, reads 224 kbit/s for VP8 and 32 kbit/s for Opus. The division drops any remainder.
void CEncoderPropertyDlg::ShowProfileFacts() {
    const EncoderProfile& profile = ProfileNamed(profile_->currentText());
    videoFacts_->setText(
        QStringLiteral("Size: %1 x %2\nFrame rate: %3 fps\nVP8 bit rate: %4 kbit/s")
            .arg(profile.width)
            .arg(profile.height)
            .arg(profile.framesPerSecond)
            .arg(profile.videoBitsPerSecond / 1000));
    audioFacts_->setText(QStringLiteral("Opus bit rate: %1 kbit/s\nChannels: %2")
                             .arg(profile.audioBitsPerSecond / 1000)
                             .arg(profile.audioChannels));
}

// Positions are in dialog units, so the layout grows with the font. The tabs end at 12 + 208 = 220
// units, which leaves 9 above the buttons at 229; a change to one of these numbers has to keep
// that gap.
void CEncoderPropertyDlg::PlaceControls() {
    const DialogUnits units(font());
    setFixedSize(units.ToPixels(375, 250));
    okButton_->setGeometry(units.ToPixels(41, 229, 50, 14));
    cancelButton_->setGeometry(units.ToPixels(271, 229, 50, 14));
    pages_->setGeometry(units.ToPixels(13, 12, 349, 208));
}

// ApplySettings is passed no values, so all four settings are stored before it is called.
void CEncoderPropertyDlg::OnOK() {
    settings_.setValue(setting_keys::kVideoInput, videoInput_->text());
    settings_.setValue(setting_keys::kAudioInput, audioInput_->text());
    settings_.setValue(setting_keys::kEncoderProfile, profile_->currentText());
    settings_.setValue(setting_keys::kEncoderPort, port_->value());
    encoder_.ApplySettings();
    accept();
}

void ConfigureEncoder(Settings& settings, CBroadcastEncoder& encoder, QWidget* fallbackOwner) {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    CEncoderPropertyDlg dialog(settings, encoder, OwnerWindow(fallbackOwner));
    KeepAboveProgramWindows(dialog);
    // Restored before exec, which returns only when the dialog closes; otherwise the wait cursor
    // would stay over the open dialog.
    QGuiApplication::restoreOverrideCursor();
    dialog.exec();
}
