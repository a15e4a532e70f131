#!/usr/bin/python3
"""Plays the window manager's part in what it announces about windows.

There is no window manager under Xvfb: this makes a plain window and sets the
EWMH properties one would set, the root window's _NET_ACTIVE_WINDOW and a
window's _NET_WM_STATE, gives the keyboard focus as one would, and carries out
what windows ask of one.

Usage:
  window-manager-state.py hold DISPLAY          a mapped window; prints its id,
                                                lives until signalled
  window-manager-state.py active DISPLAY ID     _NET_ACTIVE_WINDOW := ID (0: none)
  window-manager-state.py focus DISPLAY ID      the keyboard focus to ID, which
                                                becomes _NET_ACTIVE_WINDOW
  window-manager-state.py fullscreen DISPLAY ID on|off
  window-manager-state.py watch DISPLAY         carries out each window's
                                                _NET_WM_STATE requests on its
                                                property; prints "ready", then a
                                                line per request ("state ID add
                                                ATOM...") and per top-level
                                                window mapped or unmapped ("map
                                                ID", "unmap ID"); lives until
                                                signalled
"""
import signal
import sys

from Xlib import X, Xatom, display, error

STATE_ACTIONS = ("remove", "add", "toggle")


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


def set_focus(conn, window_id):
    conn.set_input_focus(window_id, X.RevertToPointerRoot, X.CurrentTime)
    set_active(conn, window_id)


def watch(conn):
    root = conn.screen().root
    # Not the window manager's own selection (SubstructureRedirect): a client asks
    # through a message to the root window that every client selecting
    # StructureNotify there receives too, and windows still map by themselves.
    root.change_attributes(event_mask=X.StructureNotifyMask | X.SubstructureNotifyMask)
    # A window may be gone by the time its request is carried out.
    conn.set_error_handler(lambda *_: None)
    conn.sync()
    state = conn.intern_atom("_NET_WM_STATE")
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    print("ready", flush=True)
    while True:
        event = conn.next_event()
        if event.type == X.ClientMessage and event.client_type == state:
            action, *asked = event.data[1][:3]
            asked = [atom for atom in asked if atom]
            names = " ".join(conn.get_atom_name(atom) for atom in asked)
            try:
                apply_state(conn, event.window, state, action, asked)
            except error.XError:
                pass
            print("state", event.window.id, STATE_ACTIONS[action], names, flush=True)
        elif event.type == X.MapNotify and event.event.id == root.id:
            print("map", event.window.id, flush=True)
        elif event.type == X.UnmapNotify and event.event.id == root.id:
            print("unmap", event.window.id, flush=True)


def apply_state(conn, window, state, action, asked):
    held = window.get_full_property(state, Xatom.ATOM)
    now = list(held.value) if held else []
    for atom in asked:
        wanted = action == 1 or (action == 2 and atom not in now)
        if wanted and atom not in now:
            now.append(atom)
        elif not wanted and atom in now:
            now.remove(atom)
    window.change_property(state, Xatom.ATOM, 32, now)
    conn.flush()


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
    elif command == "focus" and len(sys.argv) == 4:
        set_focus(conn, int(sys.argv[3], 0))
    elif command == "watch" and len(sys.argv) == 3:
        watch(conn)
    elif command == "fullscreen" and len(sys.argv) == 5 and sys.argv[4] in ("on", "off"):
        set_fullscreen(conn, int(sys.argv[3], 0), sys.argv[4] == "on")
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main())
