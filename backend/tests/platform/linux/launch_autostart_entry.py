"""Starts an autostart entry the way sessions do, for the autostart tests.

    launch_autostart_entry.py ENTRY ARGV_FILE

GLib (GNOME's session, and most session starters) launches ENTRY and this waits
for the program to end; the program is expected to write its argv to
$BONKO_ARGV_FILE. Then, where systemd's autostart generator is installed, the
unit it makes of ENTRY must load (systemd-analyze verify), which fails for an
executable it cannot find or whose name it refuses. Exits non-zero with a reason.
"""
import os
import subprocess
import sys
import tempfile

import gi

gi.require_version('Gio', '2.0')
from gi.repository import Gio, GLib  # noqa: E402

GENERATOR = '/usr/lib/systemd/user-generators/systemd-xdg-autostart-generator'


def launch_with_glib(entry, argv_file):
    os.environ['BONKO_ARGV_FILE'] = argv_file
    try:
        info = Gio.DesktopAppInfo.new_from_filename(entry)
    except TypeError:
        sys.exit('GLib does not take the entry')
    children = []
    info.launch_uris_as_manager([], None, GLib.SpawnFlags.SEARCH_PATH | GLib.SpawnFlags.DO_NOT_REAP_CHILD,
                                None, None, lambda app, pid, *rest: children.append(pid), None)
    if len(children) != 1:
        sys.exit(f'GLib started {len(children)} processes')
    _, status = os.waitpid(children[0], 0)
    if status != 0:
        sys.exit(f'the program ended with status {status}')


def systemd_loads(entry_text, work):
    """Whether systemd loads the unit its generator makes of the entry; else why not."""
    config = os.path.join(work, 'config')
    os.makedirs(os.path.join(config, 'autostart'))
    with open(os.path.join(config, 'autostart', 'app.bonko.Bonko.desktop'), 'wb') as copy:
        copy.write(entry_text)
    units = os.path.join(work, 'units')
    runtime = os.path.join(work, 'runtime')
    os.mkdir(units)
    os.mkdir(runtime, 0o700)
    env = dict(os.environ, XDG_CONFIG_HOME=config, XDG_CONFIG_DIRS=os.path.join(work, 'none'),
               XDG_RUNTIME_DIR=runtime)
    generated = subprocess.run([GENERATOR, units, units, units], env=env, capture_output=True, text=True)
    services = [name for name in os.listdir(units) if name.endswith('.service')]
    if generated.returncode != 0 or len(services) != 1:
        return f'systemd makes no unit of the entry: {generated.stderr.strip()}'
    verified = subprocess.run(['systemd-analyze', 'verify', '--man=no', '--user', os.path.join(units, services[0])],
                              env=env, capture_output=True, text=True)
    if verified.returncode != 0:
        return f'systemd refuses the unit it made of the entry: {verified.stderr.strip()}'
    return None


def load_with_systemd(entry):
    if not os.path.exists(GENERATOR):
        return
    with tempfile.TemporaryDirectory() as work:
        # Where even a plain entry's unit does not load, this machine cannot tell.
        plain = b'[Desktop Entry]\nType=Application\nName=Bonko\nExec=/bin/true --minimized\n'
        if systemd_loads(plain, os.path.join(work, 'plain')) is not None:
            print('systemd-analyze cannot verify units here; only GLib was asked', file=sys.stderr)
            return
        with open(entry, 'rb') as source:
            failure = systemd_loads(source.read(), os.path.join(work, 'entry'))
        if failure:
            sys.exit(failure)


def main():
    entry, argv_file = sys.argv[1:3]
    launch_with_glib(entry, argv_file)
    load_with_systemd(entry)


main()
