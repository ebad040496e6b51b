#include "webcam/yarnlet_view_host.h"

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
}

// The column goes first: its window belongs to it, not to the container.
CYarnletViewHost::~CYarnletViewHost() {
    delete column_;
}
