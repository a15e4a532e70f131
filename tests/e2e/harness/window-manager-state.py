#!/usr/bin/python3
"""Plays the window manager's part in what it announces about windows.

There is no window manager under Xvfb: this makes a plain window and sets the
EWMH properties one would set, the root window's _NET_ACTIVE_WINDOW and a
window's _NET_WM_STATE.

Usage:
  window-manager-state.py hold DISPLAY          a mapped window; prints its id,
                                                lives until signalled
  window-manager-state.py active DISPLAY ID     _NET_ACTIVE_WINDOW := ID (0: none)
  window-manager-state.py fullscreen DISPLAY ID on|off
"""
import signal
import sys

from Xlib import X, Xatom, display


def hold(conn):
    screen = conn.screen()
    window = screen.root.create_window(
        0, 0, screen.width_in_pixels, screen.height_in_pixels, 0,
        screen.root_depth, X.InputOutput, X.CopyFromParent,
        background_pixel=screen.black_pixel)
    window.set_wm_name("Full-screen stand-in")
    window.map()
    conn.sync()
    print(window.id, flush=True)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    while True:
        signal.pause()


def set_active(conn, window_id):
    root = conn.screen().root
    root.change_property(conn.intern_atom("_NET_ACTIVE_WINDOW"), Xatom.WINDOW, 32, [window_id])
    conn.sync()


def set_fullscreen(conn, window_id, on):
    window = conn.create_resource_object("window", window_id)
    state = conn.intern_atom("_NET_WM_STATE")
    atoms = [conn.intern_atom("_NET_WM_STATE_FULLSCREEN")] if on else []
    # A state with other entries beside it, as window managers keep them.
    atoms.append(conn.intern_atom("_NET_WM_STATE_FOCUSED"))
    window.change_property(state, Xatom.ATOM, 32, atoms)
    conn.sync()


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    command, conn = sys.argv[1], display.Display(sys.argv[2])
    if command == "hold" and len(sys.argv) == 3:
        hold(conn)
    elif command == "active" and len(sys.argv) == 4:
        set_active(conn, int(sys.argv[3], 0))
    elif command == "fullscreen" and len(sys.argv) == 5 and sys.argv[4] in ("on", "off"):
        set_fullscreen(conn, int(sys.argv[3], 0), sys.argv[4] == "on")
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main())
