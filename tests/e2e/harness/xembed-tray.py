#!/usr/bin/python3
"""A stand-in XEmbed system tray for an X server with no panel.

It owns the _NET_SYSTEM_TRAY_S<screen> selection, announces itself with the
MANAGER client message, and docks each icon that asks (the system tray
protocol's SYSTEM_TRAY_REQUEST_DOCK): reparented into its own window in the
screen's bottom-right corner, sized and mapped, as a panel's tray does.

Usage:
  xembed-tray.py serve DISPLAY        prints "READY", then "DOCKED <id>" for each
                                      icon; lives until signalled
  xembed-tray.py pixels DISPLAY ID    prints a digest of the window's pixels, and
                                      "uniform" after it while nothing is drawn
"""
import hashlib
import signal
import sys

from Xlib import X, Xatom, display
from Xlib.protocol import event

ICON_SIDE = 32
REQUEST_DOCK = 0
XEMBED_EMBEDDED_NOTIFY = 0


def serve(conn):
    screen = conn.screen()
    root = screen.root
    tray = root.create_window(
        screen.width_in_pixels - ICON_SIDE, screen.height_in_pixels - ICON_SIDE,
        ICON_SIDE, ICON_SIDE, 0, screen.root_depth, X.InputOutput, X.CopyFromParent,
        background_pixel=screen.white_pixel, override_redirect=True,
        event_mask=X.SubstructureNotifyMask)
    tray.change_property(conn.intern_atom("_NET_SYSTEM_TRAY_ORIENTATION"), Xatom.CARDINAL, 32, [0])
    tray.map()
    selection = conn.intern_atom(f"_NET_SYSTEM_TRAY_S{conn.get_default_screen()}")
    tray.set_selection_owner(selection, X.CurrentTime)
    if conn.get_selection_owner(selection) != tray:
        print("could not own the tray selection", file=sys.stderr)
        return 1
    root.send_event(
        event.ClientMessage(window=root, client_type=conn.intern_atom("MANAGER"),
                            data=(32, [X.CurrentTime, selection, tray.id, 0, 0])),
        event_mask=X.StructureNotifyMask)
    conn.sync()
    print("READY", flush=True)
    opcode = conn.intern_atom("_NET_SYSTEM_TRAY_OPCODE")
    xembed = conn.intern_atom("_XEMBED")
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    while True:
        message = conn.next_event()
        if message.type != X.ClientMessage or message.client_type != opcode:
            continue
        _, code, icon_id = message.data[1][:3]
        if code != REQUEST_DOCK:
            continue
        icon = conn.create_resource_object("window", icon_id)
        icon.reparent(tray, 0, 0)
        icon.configure(width=ICON_SIDE, height=ICON_SIDE)
        icon.send_event(
            event.ClientMessage(window=icon, client_type=xembed,
                                data=(32, [X.CurrentTime, XEMBED_EMBEDDED_NOTIFY, 0, tray.id, 0])))
        icon.map()
        conn.sync()
        print(f"DOCKED {icon_id}", flush=True)


def pixels(conn, window_id):
    window = conn.create_resource_object("window", window_id)
    geometry = window.get_geometry()
    image = window.get_image(0, 0, geometry.width, geometry.height, X.ZPixmap, 0xFFFFFFFF)
    data = bytes(image.data)
    pixel = len(data) // (geometry.width * geometry.height)
    uniform = data == data[:pixel] * (geometry.width * geometry.height)
    print(hashlib.sha256(data).hexdigest()[:16] + (" uniform" if uniform else ""), flush=True)


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    command, conn = sys.argv[1], display.Display(sys.argv[2])
    if command == "serve" and len(sys.argv) == 3:
        return serve(conn)
    if command == "pixels" and len(sys.argv) == 4:
        pixels(conn, int(sys.argv[3], 0))
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
