#include "resources/message_box_service.h"

#include <QMessageBox>

#include "resources/normal_cursor.h"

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

BoxAnswer MessageBoxService::Show(const BoxRequest& request) {
    const NormalCursorWhileModal normalCursor;
    QMessageBox box(qobject_cast<QWidget*>(request.owner));
    box.setTextFormat(Qt::PlainText);
    box.setIcon(ToQtIcon(request.icon));
    box.setText(request.text);
    box.setWindowTitle(request.caption);
    if (request.buttons == BoxButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        return box.exec() == QMessageBox::Yes ? BoxAnswer::Yes : BoxAnswer::No;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return BoxAnswer::Ok;
}
