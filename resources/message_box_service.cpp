#include "resources/message_box_service.h"

#include <QMessageBox>
#include <QPointer>

#include "resources/normal_cursor.h"
#include "resources/window_placement.h"

namespace {
QMessageBox::Icon ToQtIcon(BoxIcon icon) {
    switch (icon) {
        case BoxIcon::Stop:
            return QMessageBox::Critical;
        case BoxIcon::Exclamation:
            return QMessageBox::Warning;
        case BoxIcon::Question:
            return QMessageBox::Question;
        case BoxIcon::Information:
            return QMessageBox::Information;
        case BoxIcon::None:
            break;
    }
    return QMessageBox::NoIcon;
}
}  // namespace

// The box is shown over the active window and above every window of the program. It lives
// on the heap: the window it is shown over may go while it is open (a server message closes
// it), and takes the box with it.
BoxAnswer MessageBoxService::Show(const BoxRequest& request) {
    const NormalCursorWhileModal normalCursor;
    QPointer<QMessageBox> box = new QMessageBox(OwnerWindow(qobject_cast<QWidget*>(request.owner)));
    KeepAboveProgramWindows(*box);
    box->setTextFormat(Qt::PlainText);
    box->setIcon(ToQtIcon(request.icon));
    box->setText(request.text);
    box->setWindowTitle(request.caption);
    const bool yesNo = request.buttons == BoxButtons::YesNo;
    box->setStandardButtons(yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok);
    const int result = box->exec();
    delete box;
    if (!yesNo) {
        return BoxAnswer::Ok;
    }
    return result == QMessageBox::Yes ? BoxAnswer::Yes : BoxAnswer::No;
}
