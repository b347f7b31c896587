// Where the program's own menu goes beside the tray icon: pure geometry, in screen pixels.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace qozvar {

// How far a host's click point may lie from the pointer and still name the icon: a panel's
// thickness and then some. Hosts that name a point of their own (a panel's corner, 0,0) are
// farther.
inline constexpr int kClickPointReach = 96;

// The point a host's Activate or ContextMenu names when it lies near the pointer, else the
// pointer, which has just clicked the icon.
QPoint ClickPoint(QPoint host_point, QPoint pointer);

// `work_area` without `panel`, the window that holds the icon, when the window manager leaves
// a panel inside its work area (i3 names none): a strip along one side of the area is cut off
// on that side. Any other window (not a strip, or none) leaves the area as it is.
QRect FreeAreaBeside(const QRect& work_area, const QRect& panel);

// The top-left corner of a menu of `menu` size opened from `icon`, which lies on a panel
// outside `free_area` or, failing that, inside it: the menu goes to the side of the free area
// that faces the panel, below a panel at the top, above one at the bottom.
QPoint MenuCorner(const QRect& icon, const QRect& free_area, const QSize& menu);

}  // namespace qozvar
