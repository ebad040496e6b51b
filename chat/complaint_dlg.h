#pragma once

#include <QDialog>
#include <QString>
#include <string>

class BoxService;
class MessageSender;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Asks which misconduct a member is accused of, with an optional description, and sends the
// complaint to the server when the user presses OK.
class CComplaintDlg : public QDialog {
    Q_OBJECT
  public:
    CComplaintDlg(const QString& accused, MessageSender& sender, BoxService& boxes,
                  QWidget* parent = nullptr);

    // OK: submits the complaint, then ends the dialog whatever the outcome.
    void accept() override;

    QCheckBox* nudismBox() const { return m_nudism; }
    QCheckBox* profoundnityBox() const { return m_profoundnity; }
    QCheckBox* otherBox() const { return m_other; }
    QLineEdit* describeEdit() const { return m_describeEdit; }
    QLabel* describeLabel() const { return m_describeLabel; }
    QPushButton* okButton() const { return okButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }

  private:
    void PlaceControls();
    void OnOtherClicked();
    void SubmitComplaint();

    // The accused user's name in upper case: as it goes to the server, and as shown.
    std::string accusedBytes_;
    QString complaintTarget_;
    MessageSender& sender_;
    BoxService& boxes_;
    QLineEdit* m_describeEdit;
    QLabel* m_describeLabel;
    QCheckBox* m_nudism;
    QCheckBox* m_other;
    QString m_describe;
    QCheckBox* m_profoundnity;
    QPushButton* okButton_;
    QPushButton* cancelButton_;
};

// Runs the complaint dialog against the member, modally, without a parent window.
void PostComplaint(const QString& accused, MessageSender& sender, BoxService& boxes);
