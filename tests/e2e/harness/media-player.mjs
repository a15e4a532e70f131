// A media player as the desktop sees one: an `org.mpris.MediaPlayer2.*` name on
// the private session bus, owned by this test's process, with a PlaybackStatus
// the test sets (signalled with PropertiesChanged), and its sound: a child of
// this process playing through the private sound server (media-stream.c), as a
// browser plays from a helper process. Nothing is left running after `stop`.
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import dbus from 'dbus-next';
import { harnessDir } from './paths.mjs';
import { startProcess } from './processes.mjs';

const { Interface, ACCESS_READ } = dbus.interface;

export const PLAYER_NAME = 'org.mpris.MediaPlayer2.bonkotest';

class Root extends Interface {
  constructor() {
    super('org.mpris.MediaPlayer2');
  }

  get Identity() {
    return 'Bonko test player';
  }
}
Root.configureMembers({ properties: { Identity: { signature: 's', access: ACCESS_READ } } });

class Player extends Interface {
  constructor() {
    super('org.mpris.MediaPlayer2.Player');
    this.status = 'Stopped';
  }

  get PlaybackStatus() {
    return this.status;
  }
}
Player.configureMembers({ properties: { PlaybackStatus: { signature: 's', access: ACCESS_READ } } });

// A round trip to the bus daemon: whatever was sent before it has been taken in.
async function flush(bus) {
  await bus.call(
    new dbus.Message({
      destination: 'org.freedesktop.DBus',
      path: '/org/freedesktop/DBus',
      interface: 'org.freedesktop.DBus',
      member: 'GetId',
    }),
  );
}

function buildStreamClient(binary) {
  execFileSync('cc', [
    '-O1',
    '-o',
    binary,
    join(harnessDir, 'media-stream.c'),
    ...execFileSync('pkg-config', ['--cflags', '--libs', 'libpulse'], { encoding: 'utf8' }).trim().split(/\s+/),
    '-lm',
  ]);
}

export async function startMediaPlayer(session) {
  const binary = join(session.root, 'media-stream');
  // Built once per environment; a player started again (on a new bus) reuses it.
  if (!existsSync(binary)) buildStreamClient(binary);
  const bus = dbus.sessionBus({ busAddress: session.bus.address });
  const root = new Root();
  const player = new Player();
  bus.export('/org/mpris/MediaPlayer2', root);
  bus.export('/org/mpris/MediaPlayer2', player);
  const reply = await bus.requestName(PLAYER_NAME, dbus.NameFlag.DO_NOT_QUEUE);
  if (reply !== dbus.RequestNameReply.PRIMARY_OWNER) {
    bus.disconnect();
    throw new Error(`could not own ${PLAYER_NAME} (reply ${reply})`);
  }
  const streams = new Set();

  return {
    /** 'Playing', 'Paused' or 'Stopped', on the bus once this resolves. */
    async setStatus(status) {
      player.status = status;
      Interface.emitPropertiesChanged(player, { PlaybackStatus: status }, []);
      await flush(bus);
    },
    /**
     * Starts the player's sound ('tone' or 'silence', `corked` if asked) and
     * waits until the server has it; answers its sink input's index and `stop`.
     */
    async play(sound, { corked = false } = {}) {
      const stream = startProcess(binary, corked ? [sound, 'corked'] : [sound], {
        env: { PATH: process.env.PATH, PULSE_SERVER: session.pulse.server, HOME: session.homeDirs.HOME },
        name: `media-stream ${sound}`,
      });
      streams.add(stream);
      const [, index] = await stream.waitForOutput(/^playing (\d+)$/m);
      return {
        index,
        stop: async () => {
          streams.delete(stream);
          await stream.stop();
        },
      };
    },
    async stop() {
      for (const stream of streams) await stream.stop();
      streams.clear();
      bus.disconnect();
    },
  };
}
