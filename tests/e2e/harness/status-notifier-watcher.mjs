#!/usr/bin/env node
// A stand-in tray host for a session that has no desktop: it owns
// org.kde.StatusNotifierWatcher on the bus named by DBUS_SESSION_BUS_ADDRESS and
// claims that a host is present, which is what makes a program export its tray
// icon as a StatusNotifierItem. It records who registered what into a JSON file
// (argv[2]) so that tests can find the item and talk to it directly. Like a
// panel it also follows each item: it reads the item's status and images when
// the item registers and again on each of the item's change signals, recording
// the signals among the events.
import { createHash } from 'node:crypto';
import { renameSync, writeFileSync } from 'node:fs';
import dbus from 'dbus-next';

const WATCHER_NAME = 'org.kde.StatusNotifierWatcher';
const WATCHER_PATH = '/StatusNotifierWatcher';
const DEFAULT_ITEM_PATH = '/StatusNotifierItem';
const ITEM_INTERFACE = 'org.kde.StatusNotifierItem';
const ITEM_SIGNALS = ['NewStatus', 'NewIcon', 'NewAttentionIcon', 'NewToolTip'];

const stateFile = process.argv[2];
if (!stateFile) {
  console.error('usage: status-notifier-watcher.mjs <state-file>');
  process.exit(2);
}

const { Interface } = dbus.interface;
const { ACCESS_READ } = dbus.interface;

const items = [];
const hosts = [];
const events = [];

const itemKey = ({ service, path }) => `${service}${path}`;

function saveState() {
  const temp = `${stateFile}.tmp`;
  writeFileSync(temp, JSON.stringify({ items, hosts, events }, null, 2));
  renameSync(temp, stateFile);
}

class Watcher extends Interface {
  get RegisteredStatusNotifierItems() {
    return items.map(itemKey);
  }

  get IsStatusNotifierHostRegistered() {
    return true;
  }

  get ProtocolVersion() {
    return 0;
  }

  // The real work happens in the raw handler below, which can see the caller; these
  // exist so that introspection shows the full interface.
  RegisterStatusNotifierItem() {}

  RegisterStatusNotifierHost() {}

  StatusNotifierItemRegistered(key) {
    return key;
  }

  StatusNotifierItemUnregistered(key) {
    return key;
  }

  StatusNotifierHostRegistered() {}

  StatusNotifierHostUnregistered() {}
}

Watcher.configureMembers({
  properties: {
    RegisteredStatusNotifierItems: { signature: 'as', access: ACCESS_READ },
    IsStatusNotifierHostRegistered: { signature: 'b', access: ACCESS_READ },
    ProtocolVersion: { signature: 'i', access: ACCESS_READ },
  },
  methods: {
    RegisterStatusNotifierItem: { inSignature: 's', outSignature: '' },
    RegisterStatusNotifierHost: { inSignature: 's', outSignature: '' },
  },
  signals: {
    StatusNotifierItemRegistered: { signature: 's' },
    StatusNotifierItemUnregistered: { signature: 's' },
    StatusNotifierHostRegistered: { signature: '' },
    StatusNotifierHostUnregistered: { signature: '' },
  },
});

const bus = dbus.sessionBus();
const watcher = new Watcher(WATCHER_NAME);

function emitItemsChanged() {
  Interface.emitPropertiesChanged(watcher, { RegisteredStatusNotifierItems: watcher.RegisteredStatusNotifierItems }, []);
}

function registerItem(sender, argument) {
  // The argument is either a bus name (the item then lives at the well-known
  // path) or an object path on the caller's own connection.
  const item = argument.startsWith('/')
    ? { service: sender, path: argument, sender }
    : { service: argument || sender, path: DEFAULT_ITEM_PATH, sender };
  const key = itemKey(item);
  if (!items.some((known) => itemKey(known) === key)) {
    const known = { ...item, registeredAt: Date.now() };
    items.push(known);
    events.push({ event: 'item-registered', item: key, at: Date.now() });
    saveState();
    watcher.StatusNotifierItemRegistered(key);
    emitItemsChanged();
    followItem(known);
  }
}

// What a panel draws from: the status and, per image, its sizes and a digest of
// its pixels (so that two images compare without the bytes in the state file).
async function readShown(properties) {
  const value = async (name) => (await properties.Get(ITEM_INTERFACE, name)).value;
  const images = (pixmaps) =>
    pixmaps.map(([width, height, bytes]) => ({
      width,
      height,
      digest: createHash('sha256').update(bytes).digest('hex').slice(0, 16),
    }));
  return {
    status: await value('Status'),
    icon: images(await value('IconPixmap')),
    attentionIcon: images(await value('AttentionIconPixmap')),
  };
}

async function followItem(item) {
  try {
    const object = await bus.getProxyObject(item.service, item.path);
    const properties = object.getInterface('org.freedesktop.DBus.Properties');
    const itemInterface = object.getInterface(ITEM_INTERFACE);
    const refresh = async () => {
      Object.assign(item, await readShown(properties));
      saveState();
    };
    for (const name of ITEM_SIGNALS) {
      itemInterface.on(name, (...args) => {
        events.push({ event: 'signal', signal: name, args, item: itemKey(item), at: Date.now() });
        saveState();
        refresh().catch((error) => console.error(`reading ${itemKey(item)}: ${error.message}`));
      });
    }
    // Read after subscribing, so that no change between the two goes unseen.
    await refresh();
  } catch (error) {
    console.error(`following ${itemKey(item)}: ${error.message}`);
  }
}

function registerHost(sender, service) {
  hosts.push({ service: service || sender, sender, at: Date.now() });
  events.push({ event: 'host-registered', host: service || sender, at: Date.now() });
  saveState();
  watcher.StatusNotifierHostRegistered();
}

function forgetOwner(name) {
  const gone = items.filter((item) => item.service === name || item.sender === name);
  if (!gone.length) return;
  for (const item of gone) {
    items.splice(items.indexOf(item), 1);
    events.push({ event: 'item-unregistered', item: itemKey(item), at: Date.now() });
  }
  saveState();
  for (const item of gone) watcher.StatusNotifierItemUnregistered(itemKey(item));
  emitItemsChanged();
}

bus.addMethodHandler((message) => {
  if (message.path !== WATCHER_PATH || message.interface !== WATCHER_NAME) return false;
  const [argument = ''] = message.body ?? [];
  if (message.member === 'RegisterStatusNotifierItem') {
    registerItem(message.sender, String(argument));
  } else if (message.member === 'RegisterStatusNotifierHost') {
    registerHost(message.sender, String(argument));
  } else {
    return false;
  }
  bus.send(dbus.Message.newMethodReturn(message, '', []));
  return true;
});

async function main() {
  bus.export(WATCHER_PATH, watcher);
  const daemon = await bus.getProxyObject('org.freedesktop.DBus', '/org/freedesktop/DBus');
  const busInterface = daemon.getInterface('org.freedesktop.DBus');
  busInterface.on('NameOwnerChanged', (name, oldOwner, newOwner) => {
    if (oldOwner && !newOwner) forgetOwner(name);
  });
  const reply = await bus.requestName(WATCHER_NAME, dbus.NameFlag.DO_NOT_QUEUE);
  if (reply !== dbus.RequestNameReply.PRIMARY_OWNER) {
    console.error(`could not own ${WATCHER_NAME} (reply ${reply})`);
    process.exit(1);
  }
  saveState();
  console.log(`READY ${bus.name}`);
}

for (const signal of ['SIGTERM', 'SIGINT']) {
  process.on(signal, () => {
    bus.disconnect();
    process.exit(0);
  });
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
