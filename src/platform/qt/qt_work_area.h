// The part of a screen that panels leave free, where a menu opened from a panel's icon goes.
#pragma once

#include <QRect>
#include <QScreen>

namespace qozvar {

// On X11 the window manager's _NET_WORKAREA within the screen: Qt gives a screen's whole
// geometry as its available one once there are several screens. Elsewhere, or when the window
// manager names none, the screen's available geometry.
QRect WorkAreaOf(const QScreen& screen);

// On X11 the top-level window at `point` of `screen` (a panel, where the point is the tray
// icon), in the screen's device-independent pixels; elsewhere, or over the bare root, empty.
QRect TopLevelWindowAt(const QScreen& screen, QPoint point);

}  // namespace qozvar
