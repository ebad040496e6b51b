#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QSize>

// The small person figures of the members and buddy pages, drawn on a transparent ground.
QPixmap PersonImage(const QSize& size, const QColor& colour);

// The buddy tree's two images: offline (image 0) and online (image 1).
QIcon BuddyOfflineIcon();
QIcon BuddyOnlineIcon();
