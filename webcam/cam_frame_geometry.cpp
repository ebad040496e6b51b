/*
 * Looks up fixed pixel tables by cell number, one for the camera rectangles and one for the frame
 * bitmaps around them. Both lookups go through at(), so a cell outside 0 to 5 throws
 * std::out_of_range.
 */
#include "webcam/cam_frame_geometry.h"

#include <array>

namespace {
struct CellEdges {
    int left, top, right, bottom;
};

constexpr std::array<CellEdges, kCamCellCount> kCells{{
    {26, 28, 230, 215},
    {270, 28, 472, 215},
    {512, 28, 714, 215},
    {26, 255, 230, 442},
    {270, 255, 472, 442},
    {512, 255, 714, 442},
}};

const std::array<CamFrameGeometry, kCamCellCount> kFrames{{
    {QRect(14, 26, 13, 230), QRect(230, 26, 23, 235), QPoint(14, 15), QPoint(14, 215)},
    {QRect(256, 26, 13, 230), QRect(472, 21, 23, 235), QPoint(256, 15), QPoint(256, 215)},
    {QRect(498, 26, 13, 230), QRect(713, 26, 22, 235), QPoint(498, 15), QPoint(498, 215)},
    {QRect(14, 255, 13, 230), QRect(227, 255, 20, 235), QPoint(14, 241), QPoint(14, 442)},
    {QRect(256, 255, 13, 230), QRect(472, 255, 23, 235), QPoint(256, 241), QPoint(256, 442)},
    {QRect(498, 255, 13, 230), QRect(713, 255, 21, 235), QPoint(498, 241), QPoint(498, 442)},
}};
}  // namespace

QRect CamCellRect(int cell) {
    const CellEdges& edges = kCells.at(cell);
    // The exclusive edges make the sizes plain differences: cell 0 is 230 - 26 = 204 wide and
    // covers columns 26 to 229, next to its right frame edge at 230.
    return QRect(edges.left, edges.top, edges.right - edges.left, edges.bottom - edges.top);
}

CamFrameGeometry CamCellFrame(int cell) {
    return kFrames.at(cell);
}
