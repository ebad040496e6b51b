/*
 * Shows a modal dialog that gathers reasons for a complaint about one user and sends them to the
 * server as a single message. PostComplaint builds and runs it; OK leads through accept to
 * SubmitComplaint, which either sends the complaint or shows a box saying that a reason is needed.
 * The accused name is turned into wire bytes once, in the constructor, and those bytes serve both
 * the window title and the message.
 */
#include "chat/complaint_dlg.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "protocol/client_messages.h"
#include "protocol/text_case.h"
#include "resources/dialog_units.h"
#include "resources/window_placement.h"
#include "session/box_service.h"
#include "session/message_sender.h"
#include "session/wire_names.h"

namespace {
const QString kTitle = QStringLiteral("Post Complaint Against :");

// Upper-cases the name after the sender has encoded it, so the change is made on the bytes that go
// out, not on the QString.
std::string UpperCasedBytes(const QString& name, const MessageSender& sender) {
    return ToUpperAscii(sender.WireBytes(name));
}
}  // namespace

// complaintTarget_ is decoded from accusedBytes_, so the class must declare accusedBytes_ first:
// members are initialised in order of declaration. The window flags leave a title bar without a
// close button.
CComplaintDlg::CComplaintDlg(const QString& accused, MessageSender& sender, BoxService& boxes,
                             QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      accusedBytes_(UpperCasedBytes(accused, sender)),
      complaintTarget_(TextFromWire(accusedBytes_)),
      sender_(sender),
      boxes_(boxes),
      m_describeEdit(new QLineEdit(this)),
      m_describeLabel(new QLabel(QStringLiteral("Discribe"), this)),
      m_nudism(new QCheckBox(QStringLiteral("Nudism"), this)),
      m_other(new QCheckBox(QStringLiteral("Other"), this)),
      m_profoundnity(new QCheckBox(QStringLiteral("Profoundnity"), this)),
      okButton_(new QPushButton(QStringLiteral("OK"), this)),
      cancelButton_(new QPushButton(QStringLiteral("Cancel"), this)) {
    // Set before PlaceControls, which derives its pixel sizes from font().
    setFont(DialogFont());
    setWindowTitle(kTitle + complaintTarget_);
    m_describeLabel->setTextFormat(Qt::PlainText);
    m_describeEdit->hide();
    m_describeLabel->hide();
    okButton_->setDefault(true);
    PlaceControls();
    setTabOrder(okButton_, cancelButton_);
    setTabOrder(cancelButton_, m_nudism);
    setTabOrder(m_nudism, m_profoundnity);
    setTabOrder(m_profoundnity, m_other);
    setTabOrder(m_other, m_describeEdit);

    connect(m_other, &QCheckBox::clicked, this, &CComplaintDlg::OnOtherClicked);
    connect(okButton_, &QPushButton::clicked, this, &CComplaintDlg::accept);
    connect(cancelButton_, &QPushButton::clicked, this, &CComplaintDlg::reject);
}

void CComplaintDlg::PlaceControls() {
    const DialogUnits units(font());
    setFixedSize(units.ToPixels(250, 138));
    auto* group = new QGroupBox(QStringLiteral("Complaints"), this);
    group->setGeometry(units.ToPixels(29, 16, 208, 91));
    // The group box is a sibling created after the check boxes and would lie over them, taking
    // their clicks. It spans 29 to 237 across and 16 to 107 down, which covers m_nudism at 37, 27.
    group->lower();
    okButton_->setGeometry(units.ToPixels(37, 112, 50, 14));
    cancelButton_->setGeometry(units.ToPixels(166, 112, 50, 14));
    m_nudism->setGeometry(units.ToPixels(37, 27, 39, 10));
    m_profoundnity->setGeometry(units.ToPixels(38, 44, 55, 10));
    m_other->setGeometry(units.ToPixels(38, 63, 33, 10));
    m_describeEdit->setGeometry(units.ToPixels(67, 78, 165, 13));
    m_describeLabel->setGeometry(units.ToPixels(33, 81, 30, 8));
}

void CComplaintDlg::OnOtherClicked() {
    const bool shown = m_other->isChecked();
    m_describeEdit->setVisible(shown);
    m_describeLabel->setVisible(shown);
}

// The dialog closes whether SubmitComplaint sent a message or only showed its box.
void CComplaintDlg::accept() {
    SubmitComplaint();
    QDialog::accept();
}

void CComplaintDlg::SubmitComplaint() {
    m_describe = m_describeEdit->text();
    m_describeEdit->clear();
    const ComplaintReasons reasons{.nudism = m_nudism->isChecked(),
                                   .profoundnity = m_profoundnity->isChecked()};
    // Ticking Other is no reason in itself; it counts only through the text typed. With both other
    // boxes clear, "spam" is sent with two false flags, while an empty field brings up the box.
    if (!reasons.nudism && !reasons.profoundnity && m_describe.isEmpty()) {
        boxes_.Show(BoxRequest{.text = QStringLiteral("Please select a complaint"),
                               .caption = kApplicationTitle,
                               .icon = BoxIcon::Stop,
                               .owner = this});
        return;
    }
    // The description is encoded as UTF-8 here, whereas accusedBytes_ is already in wire form and
    // must not be encoded again.
    sender_.SendToServer(
        ComposeComplaint(reasons, m_describe.toUtf8().toStdString(), accusedBytes_));
}

// exec blocks until the dialog closes, so the dialog can live on the stack and hold references to
// sender and boxes.
void PostComplaint(const QString& accused, MessageSender& sender, BoxService& boxes) {
    CComplaintDlg dialog(accused, sender, boxes, OwnerWindow());
    KeepAboveProgramWindows(dialog);
    dialog.exec();
}
