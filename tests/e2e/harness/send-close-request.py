#!/usr/bin/python3
"""Asks an X11 window to close the way a window manager would.

There is no window manager under Xvfb, so nothing turns a click on a close
button into the ICCCM WM_DELETE_WINDOW client message; this sends that message
itself. Usage: send-close-request.py DISPLAY WINDOW_ID
Exit status 3 means the window does not take part in WM_DELETE_WINDOW.
"""
import sys

from Xlib import X, display, protocol


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    conn = display.Display(sys.argv[1])
    window = conn.create_resource_object("window", int(sys.argv[2], 0))
    wm_protocols = conn.intern_atom("WM_PROTOCOLS")
    wm_delete_window = conn.intern_atom("WM_DELETE_WINDOW")
    if wm_delete_window not in (window.get_wm_protocols() or []):
        print("window does not accept WM_DELETE_WINDOW", file=sys.stderr)
        return 3
    message = protocol.event.ClientMessage(
        window=window,
        client_type=wm_protocols,
        data=(32, [wm_delete_window, X.CurrentTime, 0, 0, 0]),
    )
    # Event mask 0: delivered to the client that created the window, as ICCCM
    # prescribes for this message.
    window.send_event(message, event_mask=X.NoEventMask)
    conn.sync()
    conn.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
