// The part of a screen that panels leave free, where a menu opened from a panel's icon goes.
#pragma once

#include <QRect>
#include <QScreen>

namespace qozvar {

// On X11 the window manager's _NET_WORKAREA within the screen: Qt gives a screen's whole
// geometry as its available one once there are several screens. Elsewhere, or when the window
// manager names none, the screen's available geometry.
QRect WorkAreaOf(const QScreen& screen);

}  // namespace qozvar
