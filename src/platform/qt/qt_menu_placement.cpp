/*
 * Plain rectangle arithmetic for placing a menu: one step picks the point to trust, one cuts a
 * panel's strip off the work area, and one sets the menu's corner from the icon's place relative
 * to such an area.
 */
#include "platform/qt/qt_menu_placement.h"

#include <algorithm>
#include <cstdlib>

namespace qozvar {

// The larger axis distance decides, so the reach is a square round the pointer, edge included.
QPoint ClickPoint(QPoint host_point, QPoint pointer) {
  const QPoint offset = host_point - pointer;
  const bool near = std::max(std::abs(offset.x()), std::abs(offset.y())) <= kClickPointReach;
  return near ? host_point : pointer;
}

QRect FreeAreaBeside(const QRect& work_area, const QRect& panel) {
  const QRect overlap = work_area & panel;
  if (overlap.isEmpty()) return work_area;
  QRect free = work_area;
  // A strip: at most a quarter of the area thick, at least half of it long.
  const bool across =
      overlap.height() * 4 <= work_area.height() && overlap.width() * 2 >= work_area.width();
  const bool upright =
      overlap.width() * 4 <= work_area.width() && overlap.height() * 2 >= work_area.height();
  if (across) {
    if (overlap.center().y() > work_area.center().y()) {
      // QRect edges are inclusive: a panel whose top row is 1040 leaves 1039 as the last free row.
      free.setBottom(overlap.top() - 1);
    } else {
      free.setTop(overlap.bottom() + 1);
    }
  } else if (upright) {
    if (overlap.center().x() > work_area.center().x()) {
      free.setRight(overlap.left() - 1);
    } else {
      free.setLeft(overlap.right() + 1);
    }
  }
  return free;
}

QPoint MenuCorner(const QRect& icon, const QRect& free_area, const QSize& menu) {
  const QRect& area = free_area;
  QPoint corner = icon.bottomLeft() + QPoint(0, 1);
  // Stands for an icon inside the area and not below its centre; the branches override it.
  if (icon.top() >= area.bottom()) {
    corner.setY(area.bottom() - menu.height());
  } else if (icon.bottom() <= area.top()) {
    corner.setY(area.top());
  } else if (icon.left() >= area.right()) {
    corner = QPoint(area.right() - menu.width(), icon.top());
  } else if (icon.right() <= area.left()) {
    corner = QPoint(area.left(), icon.top());
  } else if (icon.center().y() > area.center().y()) {
    // With the icon's top at 1000 and a menu 300 high, the menu fills rows 700 to 999.
    corner.setY(icon.top() - menu.height());
  }
  return corner;
}

}  // namespace qozvar
