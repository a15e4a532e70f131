import { mkdirSync } from 'node:fs';
import { join } from 'node:path';

// A private HOME and XDG tree. It belongs to the environment, not to one program
// start, so that a restart within a test finds the profile (and the page's
// localStorage under XDG_DATA_HOME) that the previous start left.
export function makeHomeDirs(root) {
  const dirs = {
    HOME: join(root, 'home'),
    XDG_CONFIG_HOME: join(root, 'home', '.config'),
    XDG_DATA_HOME: join(root, 'home', '.local', 'share'),
    XDG_CACHE_HOME: join(root, 'home', '.cache'),
    XDG_STATE_HOME: join(root, 'home', '.local', 'state'),
    XDG_RUNTIME_DIR: join(root, 'run'),
  };
  for (const [key, path] of Object.entries(dirs)) {
    // Qt and PulseAudio refuse or complain about a runtime dir others can read.
    mkdirSync(path, { recursive: true, mode: key === 'XDG_RUNTIME_DIR' ? 0o700 : 0o755 });
  }
  return dirs;
}

// What a compositor the test starts sees: a home of its own under `home`, the
// test's runtime folder and buses, and nothing of the machine's session.
export function compositorEnv(home, { runtimeDir, busAddress, systemBusAddress }) {
  return {
    PATH: process.env.PATH,
    LANG: process.env.LANG || 'C.UTF-8',
    HOME: home,
    XDG_CONFIG_HOME: join(home, '.config'),
    XDG_DATA_HOME: join(home, '.local', 'share'),
    XDG_CACHE_HOME: join(home, '.cache'),
    XDG_RUNTIME_DIR: runtimeDir,
    DBUS_SESSION_BUS_ADDRESS: busAddress,
    DBUS_SYSTEM_BUS_ADDRESS: systemBusAddress,
    NO_AT_BRIDGE: '1',
  };
}
