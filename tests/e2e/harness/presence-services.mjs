// Doubles of the desktop services that speak of the user's presence, run in the
// test's own process on the private buses (so nothing lingers after it), each
// set from the test:
//
// session bus   GNOME's session manager    IsInhibited(flags)
//               KDE's power management     HasInhibit, HasInhibitChanged
//               the freedesktop screen saver (at /ScreenSaver and
//               /org/freedesktop/ScreenSaver) and GNOME's: GetActive, ActiveChanged
// system bus    logind's manager           ListInhibitors, GetSession,
//                                           GetSessionByPID, PrepareForSleep
//               one logind session         LockedHint, Active (PropertiesChanged)
//
// A setter answers once the change is on the bus (signals included). `calls`
// counts the questions asked of each method, to see who is asked how often;
// `releaseName` and `ownName` make a service quit and come back.
import dbus from 'dbus-next';

const { Interface, ACCESS_READ } = dbus.interface;

export const SESSION_PATH = '/org/freedesktop/login1/session/c1';
export const GNOME_INHIBIT_IDLE = 8;

function makeCounter() {
  const counts = {};
  return {
    count(name) {
      counts[name] = (counts[name] ?? 0) + 1;
    },
    snapshot: () => ({ ...counts }),
  };
}

class GnomeSessionManager extends Interface {
  constructor(counter) {
    super('org.gnome.SessionManager');
    this.counter = counter;
    this.inhibitedFlags = 0;
  }

  IsInhibited(flags) {
    this.counter.count('IsInhibited');
    return (this.inhibitedFlags & flags) !== 0;
  }
}
GnomeSessionManager.configureMembers({
  methods: { IsInhibited: { inSignature: 'u', outSignature: 'b' } },
});

class KdeInhibit extends Interface {
  constructor(counter) {
    super('org.freedesktop.PowerManagement.Inhibit');
    this.counter = counter;
    this.inhibited = false;
  }

  HasInhibit() {
    this.counter.count('HasInhibit');
    return this.inhibited;
  }

  HasInhibitChanged(inhibited) {
    return inhibited;
  }
}
KdeInhibit.configureMembers({
  methods: { HasInhibit: { inSignature: '', outSignature: 'b' } },
  signals: { HasInhibitChanged: { signature: 'b' } },
});

function screenSaverInterface(name) {
  class ScreenSaver extends Interface {
    constructor(counter, state) {
      super(name);
      this.counter = counter;
      this.state = state;
    }

    GetActive() {
      this.counter.count(`${name}.GetActive`);
      return this.state.active;
    }

    ActiveChanged(active) {
      return active;
    }
  }
  ScreenSaver.configureMembers({
    methods: { GetActive: { inSignature: '', outSignature: 'b' } },
    signals: { ActiveChanged: { signature: 'b' } },
  });
  return ScreenSaver;
}
const FreedesktopScreenSaver = screenSaverInterface('org.freedesktop.ScreenSaver');
const GnomeScreenSaver = screenSaverInterface('org.gnome.ScreenSaver');

class LogindManager extends Interface {
  constructor(counter) {
    super('org.freedesktop.login1.Manager');
    this.counter = counter;
    this.inhibitors = [];
    this.sessionLookups = [];
  }

  ListInhibitors() {
    this.counter.count('ListInhibitors');
    return this.inhibitors.map(({ what, who, why, mode, uid, pid }) => [what, who, why, mode, uid, pid]);
  }

  GetSession(id) {
    this.counter.count('GetSession');
    this.sessionLookups.push(`GetSession ${id}`);
    return SESSION_PATH;
  }

  GetSessionByPID(pid) {
    this.counter.count('GetSessionByPID');
    this.sessionLookups.push(`GetSessionByPID ${pid}`);
    return SESSION_PATH;
  }

  PrepareForSleep(start) {
    return start;
  }
}
LogindManager.configureMembers({
  methods: {
    ListInhibitors: { inSignature: '', outSignature: 'a(ssssuu)' },
    GetSession: { inSignature: 's', outSignature: 'o' },
    GetSessionByPID: { inSignature: 'u', outSignature: 'o' },
  },
  signals: { PrepareForSleep: { signature: 'b' } },
});

class LogindSession extends Interface {
  constructor() {
    super('org.freedesktop.login1.Session');
    this.lockedHint = false;
    this.active = true;
  }

  get Id() {
    return 'c1';
  }

  get LockedHint() {
    return this.lockedHint;
  }

  get Active() {
    return this.active;
  }

  get IdleHint() {
    return false;
  }
}
LogindSession.configureMembers({
  properties: {
    Id: { signature: 's', access: ACCESS_READ },
    LockedHint: { signature: 'b', access: ACCESS_READ },
    Active: { signature: 'b', access: ACCESS_READ },
    IdleHint: { signature: 'b', access: ACCESS_READ },
  },
});

// Owns `name` on `bus`; fails loudly if someone else has it.
async function own(bus, name) {
  const reply = await bus.requestName(name, dbus.NameFlag.DO_NOT_QUEUE);
  if (reply !== dbus.RequestNameReply.PRIMARY_OWNER) throw new Error(`could not own ${name} (reply ${reply})`);
}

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

export async function startPresenceServices({ sessionBusAddress, systemBusAddress }) {
  const counter = makeCounter();
  const sessionBus = dbus.sessionBus({ busAddress: sessionBusAddress });
  const systemBus = dbus.sessionBus({ busAddress: systemBusAddress });
  const stop = () => {
    sessionBus.disconnect();
    systemBus.disconnect();
  };

  try {
    const gnomeSession = new GnomeSessionManager(counter);
    const kde = new KdeInhibit(counter);
    const freedesktopState = { active: false };
    const gnomeSaverState = { active: false };
    const freedesktopSavers = ['/ScreenSaver', '/org/freedesktop/ScreenSaver'].map((path) => ({
      path,
      iface: new FreedesktopScreenSaver(counter, freedesktopState),
    }));
    const gnomeSaver = new GnomeScreenSaver(counter, gnomeSaverState);
    const manager = new LogindManager(counter);
    const session = new LogindSession();

    sessionBus.export('/org/gnome/SessionManager', gnomeSession);
    sessionBus.export('/org/freedesktop/PowerManagement/Inhibit', kde);
    for (const { path, iface } of freedesktopSavers) sessionBus.export(path, iface);
    sessionBus.export('/org/gnome/ScreenSaver', gnomeSaver);
    systemBus.export('/org/freedesktop/login1', manager);
    systemBus.export(SESSION_PATH, session);

    const busOf = (name) => (name === 'org.freedesktop.login1' ? systemBus : sessionBus);
    for (const name of ['org.gnome.SessionManager', 'org.freedesktop.PowerManagement', 'org.freedesktop.ScreenSaver', 'org.gnome.ScreenSaver', 'org.freedesktop.login1']) {
      await own(busOf(name), name);
    }

    return {
      calls: counter.snapshot,
      sessionLookups: () => [...manager.sessionLookups],

      // GNOME: the session manager's inhibit flags (GNOME_INHIBIT_IDLE for idle).
      async setGnomeInhibitedFlags(flags) {
        gnomeSession.inhibitedFlags = flags;
      },
      async setKdeInhibited(inhibited) {
        kde.inhibited = inhibited;
        kde.HasInhibitChanged(inhibited);
        await flush(sessionBus);
      },
      // logind's inhibitor list: [{ what, mode, uid, who?, why?, pid? }].
      async setLogindInhibitors(inhibitors) {
        manager.inhibitors = inhibitors.map((entry) => ({ who: 'test', why: 'test', pid: 1, ...entry }));
      },
      async setSession({ lockedHint = session.lockedHint, active = session.active }) {
        const changed = {};
        if (lockedHint !== session.lockedHint) changed.LockedHint = lockedHint;
        if (active !== session.active) changed.Active = active;
        session.lockedHint = lockedHint;
        session.active = active;
        Interface.emitPropertiesChanged(session, changed, []);
        await flush(systemBus);
      },
      // The freedesktop screen saver ('freedesktop', signalled on both its paths
      // as KDE does) or GNOME's ('gnome').
      async setScreenSaverActive(which, active) {
        if (which === 'gnome') {
          gnomeSaverState.active = active;
          gnomeSaver.ActiveChanged(active);
        } else {
          freedesktopState.active = active;
          for (const { iface } of freedesktopSavers) iface.ActiveChanged(active);
        }
        await flush(sessionBus);
      },
      // A service quitting (its name released, its state kept) and coming back.
      async releaseName(name) {
        await busOf(name).releaseName(name);
        await flush(busOf(name));
      },
      async ownName(name) {
        await own(busOf(name), name);
        await flush(busOf(name));
      },
      async prepareForSleep(start) {
        manager.PrepareForSleep(start);
        await flush(systemBus);
      },
      stop,
    };
  } catch (error) {
    stop();
    throw error;
  }
}
