#!/usr/bin/python3
# One virtual monitor plugged into a headless Mutter for as long as this process runs: a
# ScreenCast session records a virtual monitor, and a GStreamer pipeline consumes its PipeWire
# stream at the wanted size (Mutter adds the monitor once the stream runs). SIGTERM unplugs it:
# the session is stopped and the pipeline ended. Used by scripts/gnome-rig.sh plug.
#
# Usage: gnome-virtual-monitor.py WIDTHxHEIGHT READY_FILE
#        (DBUS_SESSION_BUS_ADDRESS and XDG_RUNTIME_DIR name the rig's bus and PipeWire)
import signal
import subprocess
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

SCREEN_CAST = "org.gnome.Mutter.ScreenCast"


def call(bus, path, interface, method, args, reply):
    return bus.call_sync(SCREEN_CAST, path, interface, method, args,
                         GLib.VariantType.new(reply), Gio.DBusCallFlags.NONE, 5000, None)


def main():
    width, height = (int(n) for n in sys.argv[1].split("x"))
    ready_file = sys.argv[2]
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    loop = GLib.MainLoop()
    pipeline = []

    session = call(bus, "/org/gnome/Mutter/ScreenCast", SCREEN_CAST, "CreateSession",
                   GLib.Variant("(a{sv})", ({},)), "(o)")[0]
    stream = call(bus, session, SCREEN_CAST + ".Session", "RecordVirtual",
                  GLib.Variant("(a{sv})", ({"cursor-mode": GLib.Variant("u", 0)},)), "(o)")[0]

    def on_stream_added(_bus, _sender, _path, _interface, _signal, parameters):
        node = parameters[0]
        pipeline.append(subprocess.Popen(
            ["gst-launch-1.0", "-q", "pipewiresrc", f"path={node}", "!",
             f"video/x-raw,width={width},height={height}", "!", "fakesink"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL))
        with open(ready_file, "w") as ready:
            ready.write(f"{node}\n")

    bus.signal_subscribe(SCREEN_CAST, SCREEN_CAST + ".Stream", "PipeWireStreamAdded", stream,
                         None, Gio.DBusSignalFlags.NONE, on_stream_added)
    call(bus, session, SCREEN_CAST + ".Session", "Start", None, "()")

    def unplug():
        try:
            call(bus, session, SCREEN_CAST + ".Session", "Stop", None, "()")
        except GLib.Error:
            pass  # Mutter has gone, and the monitor with it
        for process in pipeline:
            process.terminate()
            process.wait(5)
        loop.quit()
        return GLib.SOURCE_REMOVE

    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, unplug)
    loop.run()


if __name__ == "__main__":
    main()
