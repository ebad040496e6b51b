#include "webcam/cam_wnd.h"

#include <QPainter>

#include "webcam/cam_frame_geometry.h"
#include "webcam/cam_repaint_pacer.h"
#include "webcam/cam_stream_address.h"

CCamWnd::CCamWnd(std::unique_ptr<CamPlayer> player, CamRepaintPacer& pacer, QWidget* column)
    : QWidget(column), player_(std::move(player)), pacer_(pacer) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(player_.get(), &CamPlayer::frameReady, this, &CCamWnd::ShowFrame);
}

void CCamWnd::PlayStream(const QString& streamAddress, quint16 port) {
    fileName_ = streamAddress;
    const QUrl stream = HttpStreamUrl(streamAddress, port);
    if (stream.isValid()) {
        player_->Play(stream);
    }
}

bool CCamWnd::IsStopped() const {
    return player_->IsStopped();
}

void CCamWnd::Stop() {
    player_->Stop();
}

void CCamWnd::PlaceInCell(int cell) {
    slot_ = cell;
    setGeometry(CamCellRect(cell));
}

void CCamWnd::ShowFrame(const QImage& frame) {
    frame_ = frame;
    pacer_.RequestRepaint(*this);
}

void CCamWnd::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (frame_.isNull()) {
        return;
    }
    const QSize fitted = frame_.size().scaled(size(), Qt::KeepAspectRatio);
    QRect target(QPoint(), fitted);
    target.moveCenter(rect().center());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, frame_);
}
