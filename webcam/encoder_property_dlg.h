#pragma once

#include <QDialog>

class CBroadcastEncoder;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class Settings;

// The Configure Encoder dialog: the broadcast's sources, profile and port, and what the
// chosen profile sends. OK stores the choices and applies them to the encoder; Cancel
// leaves everything as it was.
class CEncoderPropertyDlg : public QDialog {
    Q_OBJECT
  public:
    CEncoderPropertyDlg(Settings& settings, CBroadcastEncoder& encoder, QWidget* parent = nullptr);

    QTabWidget* pages() const { return pages_; }
    QLineEdit* videoInputEdit() const { return videoInput_; }
    QLineEdit* audioInputEdit() const { return audioInput_; }
    QComboBox* profileBox() const { return profile_; }
    QSpinBox* portBox() const { return port_; }
    QLabel* videoFacts() const { return videoFacts_; }
    QLabel* audioFacts() const { return audioFacts_; }
    QPushButton* okButton() const { return okButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }

  private:
    QWidget* SourcesPage();
    QWidget* ProfilePage();
    QWidget* BroadcastPage();
    QWidget* FactsPage(QLabel* facts);
    void ShowProfileFacts();
    void PlaceControls();
    void OnOK();

    Settings& settings_;
    CBroadcastEncoder& encoder_;
    QTabWidget* pages_;
    QLineEdit* videoInput_;
    QLineEdit* audioInput_;
    QComboBox* profile_;
    QSpinBox* port_;
    QLabel* videoFacts_;
    QLabel* audioFacts_;
    QPushButton* okButton_;
    QPushButton* cancelButton_;
};

// Runs the Configure Encoder dialog over the program's active window (else the given one),
// above the room chat window.
void ConfigureEncoder(Settings& settings, CBroadcastEncoder& encoder, QWidget* fallbackOwner);
