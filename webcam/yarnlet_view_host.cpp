#include "webcam/yarnlet_view_host.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "webcam/yarnlet_view.h"

CYarnletViewHost::CYarnletViewHost(CYarnletView* column) : column_(column) {
    column_->setWindowFlag(Qt::FramelessWindowHint);
    column_->setAttribute(Qt::WA_QuitOnClose, false);
    column_->winId();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(QWidget::createWindowContainer(column_->windowHandle(), this));
    QCoreApplication::instance()->installEventFilter(this);
}

// The column goes first: its window belongs to it, not to the container.
CYarnletViewHost::~CYarnletViewHost() {
    delete column_;
}

// A quit that another window refuses leaves the program running: the column shows again.
bool CYarnletViewHost::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance() &&
        column_->isVisible()) {
        column_->hide();
        QTimer::singleShot(0, this, [this] {
            if (isVisible()) {
                column_->show();
            }
        });
    }
    return false;
}
