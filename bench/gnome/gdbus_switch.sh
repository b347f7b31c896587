#!/bin/sh
# The reference for a whole-process switch on GNOME, as a script with gdbus does it: the
# configuration serial read by GetCurrentState, then ApplyMonitorsConfig (temporary) of LVDS1 at
# 1920x1080 on the left and LVDS2 in MODE_ID right of it.
# Usage: gdbus_switch.sh MODE_ID   (Mutter's mode id, e.g. 1280x720@60.000)
set -eu
call() {
  gdbus call --session -d org.gnome.Mutter.DisplayConfig -o /org/gnome/Mutter/DisplayConfig \
    -m "org.gnome.Mutter.DisplayConfig.$@"
}
state=$(call GetCurrentState)
serial=${state#(uint32 }
serial=${serial%%,*}
call ApplyMonitorsConfig "$serial" 1 \
  "[(0, 0, 1.0, 0, true, [('LVDS1', '1920x1080@60.000', @a{sv} {})]), (1920, 0, 1.0, 0, false, [('LVDS2', '$1', @a{sv} {})])]" \
  "@a{sv} {}" >/dev/null
