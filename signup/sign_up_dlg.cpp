/*
 * Takes a registration from the first connection to the stored log-on line. ConnectToServer shows
 * the form once its walk over the hosts ends; OnContinue checks the fields and sends the request,
 * over a renewed connection if the old one has closed. SendSignUp queues the account and OnReply
 * takes it off, so replies are paired with requests by order alone. That queue and reconnecting_
 * decide the wait cursor, so each change to either is followed by UpdateWaitCursor. Acceptance by
 * the server accepts the dialog; a failed send rejects it.
 */
#include "signup/sign_up_dlg.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "protocol/client_messages.h"
#include "resources/dialog_units.h"
#include "session/box_service.h"
#include "session/line_file.h"
#include "session/settings.h"
#include "signup/host_list_connector.h"
#include "signup/program_icon.h"
#include "signup/program_name.h"
#include "signup/sign_up_about_dlg.h"
#include "signup/sign_up_socket.h"

namespace {

// Leaves out the maximize button, as the dialog has a fixed size.
constexpr Qt::WindowFlags kWindowFlags = Qt::Dialog | Qt::WindowTitleHint |
                                         Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                         Qt::WindowCloseButtonHint;

QStringList SortedSuffixes() {
    QStringList suffixes{QStringLiteral(".com"), QStringLiteral(".net"), QStringLiteral(".org"),
                         QStringLiteral(".gov"), QStringLiteral(".mil")};
    suffixes.sort();
    return suffixes;
}

std::string Bytes(const QString& text) {
    return text.toUtf8().toStdString();
}

}  // namespace

// Settings and boxes are held by reference and must outlive the dialog.
CSignUpDlg::CSignUpDlg(const Settings& settings, BoxService& boxes, QWidget* parent)
    : QDialog(parent, kWindowFlags),
      settings_(settings),
      paths_(settings),
      boxes_(boxes),
      socket_(new CSignUpSocket(settings.maxMessageLength(), this)) {
    setWindowTitle(QStringLiteral("Registration"));
    setWindowIcon(ProgramIcon());
    setFont(DialogFont());
    BuildControls();
    AddAboutItem();
    connect(socket_, &CSignUpSocket::replyReceived, this, &CSignUpDlg::OnReply);
    // The socket connected its own handler for this signal in its constructor, so it runs first: a
    // last reply ended by the close still reaches OnReply before the queue is cleared.
    connect(socket_, &QTcpSocket::disconnected, this, &CSignUpDlg::OnServerClosed);
}

void CSignUpDlg::BuildControls() {
    // The conversion to pixels uses the dialog's font, so setFont has to come before this method.
    const DialogUnits units(font());
    setFixedSize(units.ToPixels(267, 161));

    QPushButton* cancel = AddButton(QStringLiteral("Cancel"), units.ToPixels(17, 138, 50, 14),
                                    QStringLiteral("cancelButton"));
    // Enter pressed in a text field therefore closes the dialog as rejected.
    cancel->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    QPushButton* proceed = AddButton(QStringLiteral("Continue"), units.ToPixels(202, 137, 50, 14),
                                     QStringLiteral("continueButton"));
    connect(proceed, &QPushButton::clicked, this, &CSignUpDlg::OnContinue);

    AddLabel(QStringLiteral("UserName"), units.ToPixels(29, 33, 34, 8));
    userName_ = AddEdit(units.ToPixels(75, 32, 111, 14), QStringLiteral("userNameEdit"));
    AddLabel(QStringLiteral("Password"), units.ToPixels(29, 62, 32, 8));
    password_ = AddEdit(units.ToPixels(76, 60, 111, 14), QStringLiteral("passwordEdit"));
    password_->setEchoMode(QLineEdit::Password);
    AddLabel(QStringLiteral("Email Address"), units.ToPixels(19, 93, 45, 8));
    email_ = AddEdit(units.ToPixels(76, 90, 112, 14), QStringLiteral("emailEdit"));

    suffix_ = new QComboBox(this);
    suffix_->setObjectName(QStringLiteral("suffixList"));
    suffix_->addItems(SortedSuffixes());
    // Nothing is chosen at first; OnContinue treats the index -1 as a field not filled in.
    suffix_->setCurrentIndex(-1);
    QRect suffixGeometry = units.ToPixels(195, 90, 48, 30);
    // The combo box keeps its preferred height; only position and width come from the dialog
    // units.
    suffixGeometry.setHeight(suffix_->sizeHint().height());
    suffix_->setGeometry(suffixGeometry);
}

QLineEdit* CSignUpDlg::AddEdit(const QRect& geometry, const QString& objectName) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(objectName);
    edit->setGeometry(geometry);
    return edit;
}

QPushButton* CSignUpDlg::AddButton(const QString& text, const QRect& geometry,
                                   const QString& objectName) {
    auto* button = new QPushButton(text, this);
    button->setObjectName(objectName);
    button->setGeometry(geometry);
    return button;
}

void CSignUpDlg::AddLabel(const QString& text, const QRect& geometry) {
    auto* label = new QLabel(text, this);
    label->setGeometry(geometry);
}

// The dialog's own menu carries the About item.
void CSignUpDlg::AddAboutItem() {
    auto* about =
        new QAction(QStringLiteral("&About ") + kProgramName + QStringLiteral("..."), this);
    connect(about, &QAction::triggered, this, &CSignUpDlg::ShowAbout);
    addAction(about);
    // With this policy a right-click on the dialog lists the actions added to it.
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

void CSignUpDlg::ShowAbout() {
    CSignUpAboutDlg about(this);
    about.exec();
}

void CSignUpDlg::ConnectToServer() {
    // When no lines can be read the list is empty: the connector finishes with false at once and
    // the form still appears.
    const QStringList hosts = line_file::ReadLines(paths_.hostsFile()).value_or(QStringList());
    auto* connector = new HostListConnector(*socket_, hosts, settings_.serverPort(),
                                            settings_.connectTimeoutMs(), this);
    connect(connector, &HostListConnector::hostFailed, this, &CSignUpDlg::ShowConnectionFailed);
    connect(connector, &HostListConnector::finished, this, [this, connector](bool connected) {
        // The connector is still emitting this signal, so its deletion waits for the event loop.
        connector->deleteLater();
        if (connected) {
            // The name as given to connectToHost, kept for a later reconnection. It stays empty if
            // no host accepted.
            serverHost_ = socket_->peerName();
        }
        show();
    });
    connector->Start();
}

// Runs once for each failed host, before the form is shown, so the box is given no owner.
void CSignUpDlg::ShowConnectionFailed() {
    boxes_.Show({.text = QStringLiteral("Connection failed, Please go to ") +
                         settings_.vendorSiteName() + QStringLiteral(" to get an ip address "),
                 .icon = BoxIcon::Stop});
}

void CSignUpDlg::OnContinue() {
    // A second Continue during a reconnection is ignored, so that only one connector works on the
    // socket.
    if (reconnecting_) {
        return;
    }
    const QString userName = userName_->text();
    const QString password = password_->text();
    const QString email = email_->text();
    if (userName.isEmpty() || password.isEmpty() || email.isEmpty() ||
        suffix_->currentIndex() < 0) {
        ShowDialogBox(QStringLiteral("Please fill out all fields"));
        return;
    }
    // User alice with password pw gives "alice:pw", used in the request and, once accepted, as the
    // line of the log-on file.
    const QString account = userName + QLatin1Char(':') + password;
    const std::string request =
        ComposeSignUp(Bytes(account), Bytes(email + suffix_->currentText()));
    // Without a host that accepted earlier there is nothing to reconnect to; the send below then
    // fails and closes the form.
    if (socket_->state() == QAbstractSocket::UnconnectedState && !serverHost_.isEmpty()) {
        ReconnectThenSend(account, request);
        return;
    }
    SendSignUp(account, request);
}

// A failed attempt shows no box of its own: the send that follows fails and says so.
void CSignUpDlg::ReconnectThenSend(const QString& account, const std::string& request) {
    reconnecting_ = true;
    UpdateWaitCursor();
    // A list of one host makes this a single attempt, bounded by the connection time-out.
    auto* connector = new HostListConnector(*socket_, {serverHost_}, settings_.serverPort(),
                                            settings_.connectTimeoutMs(), this);
    connect(connector, &HostListConnector::finished, this, [this, connector, account, request] {
        connector->deleteLater();
        reconnecting_ = false;
        UpdateWaitCursor();
        // Both values were captured as copies, so edits made to the fields meanwhile do not change
        // what is sent.
        SendSignUp(account, request);
    });
    connector->Start();
}

void CSignUpDlg::SendSignUp(const QString& account, const std::string& request) {
    if (!socket_->Send(request)) {
        ShowDialogBox(QStringLiteral("It seems u're offline or server is down, please try later"));
        reject();
        return;
    }
    // Queued only after a successful send: an entry without a request on the wire would pair later
    // replies with the wrong accounts.
    awaitedAccounts_.push_back(account);
    UpdateWaitCursor();
}

// Replies come in the order of the requests; one that no request awaits is not an answer.
void CSignUpDlg::OnReply(bool accepted) {
    if (awaitedAccounts_.empty()) {
        return;
    }
    const QString account = awaitedAccounts_.front();
    // Taken off before a box opens, since another reply can arrive while the box is shown.
    awaitedAccounts_.pop_front();
    UpdateWaitCursor();
    if (!accepted) {
        boxes_.Show({.text = QStringLiteral("Please select another user name and password"),
                     .icon = BoxIcon::Stop});
        return;
    }
    // The line contains the password, hence the restricted access.
    line_file::WriteLines(paths_.logOnFile(), {account}, line_file::Access::OwnerOnly);
    // One accepted account is enough. If two requests were pending, the reply to the second finds
    // an empty queue and is ignored, even while the box below is open.
    awaitedAccounts_.clear();
    UpdateWaitCursor();
    boxes_.Show(
        {.text = QStringLiteral("Registration successfull"), .caption = QStringLiteral("SUCCESS")});
    accept();
}

// No reply comes on a closed connection.
void CSignUpDlg::OnServerClosed() {
    // Entries left here would be matched with replies from a later connection.
    awaitedAccounts_.clear();
    UpdateWaitCursor();
}

void CSignUpDlg::ShowDialogBox(const QString& text) {
    boxes_.Show({.text = text, .caption = kProgramName, .icon = BoxIcon::Stop, .owner = this});
}

void CSignUpDlg::UpdateWaitCursor() {
    if (awaitedAccounts_.empty() && !reconnecting_) {
        unsetCursor();
    } else {
        setCursor(Qt::WaitCursor);
    }
}
