import dbus from 'dbus-next';
import { waitFor } from './wait.mjs';

const { Message, Variant } = dbus;
const PROPERTIES = 'org.freedesktop.DBus.Properties';

const NAME = 'org.freedesktop.Notifications';
const PATH = '/org/freedesktop/Notifications';

// A stand-in for the desktop's notification service on the private session bus,
// run inside the test's own process (its connection goes with `stop()`). It keeps
// what a real one shows: `shown()` are the notifications on screen now, by id,
// and `calls` every Notify and CloseNotification in order. A Notify that names an
// id still shown replaces it in place and keeps the id, as the freedesktop
// notification protocol has it; an unknown one makes a new notification. Setting
// `replyDelayMs` on the handle answers each Notify that much later, as a busy
// desktop does, while the notification is already on screen. Like KDE's, it has
// an `Inhibited` property (its Do Not Disturb), `inhibited` at start, changed by
// `setInhibited` with PropertiesChanged; `stop()` takes the service off the bus.
export async function serveNotifications(busAddress, { inhibited = false } = {}) {
  const bus = dbus.sessionBus({ busAddress });
  bus.on('error', () => {});
  const calls = [];
  let stopped = false;
  let handle = null;
  const onScreen = new Map();
  let nextId = 1;
  bus.addMethodHandler((message) => {
    if (message.path === PATH && message.interface === PROPERTIES) return answerProperties(message);
    if (message.path !== PATH || message.interface !== NAME) return false;
    let reply;
    switch (message.member) {
      case 'Notify': {
        const [appName, replacesId, appIcon, summary, body, actions, hints, expireTimeout] = message.body;
        const id = onScreen.has(replacesId) ? replacesId : nextId++;
        const notification = { id, appName, replacesId, appIcon, summary, body, actions, expireTimeout };
        notification.hints = Object.fromEntries(Object.entries(hints).map(([key, variant]) => [key, variant.value]));
        onScreen.set(id, notification);
        calls.push({ member: 'Notify', ...notification });
        reply = Message.newMethodReturn(message, 'u', [id]);
        break;
      }
      case 'CloseNotification': {
        const [id] = message.body;
        calls.push({ member: 'CloseNotification', id });
        onScreen.delete(id);
        reply = Message.newMethodReturn(message, '', []);
        break;
      }
      case 'GetServerInformation':
        reply = Message.newMethodReturn(message, 'ssss', ['notification-double', 'bonko-e2e', '1', '1.2']);
        break;
      case 'GetCapabilities':
        reply = Message.newMethodReturn(message, 'as', [['body']]);
        break;
      default:
        return false;
    }
    const delayMs = message.member === 'Notify' ? handle.replyDelayMs : 0;
    if (delayMs > 0) setTimeout(() => !stopped && bus.send(reply), delayMs);
    else bus.send(reply);
    return true;
  });
  function answerProperties(message) {
    const [iface, property] = message.body;
    let reply;
    if (message.member === 'Get' && iface === NAME && property === 'Inhibited') {
      reply = Message.newMethodReturn(message, 'v', [new Variant('b', inhibited)]);
    } else if (message.member === 'GetAll' && iface === NAME) {
      reply = Message.newMethodReturn(message, 'a{sv}', [{ Inhibited: new Variant('b', inhibited) }]);
    } else {
      reply = Message.newError(message, 'org.freedesktop.DBus.Error.UnknownProperty', 'no such property');
    }
    bus.send(reply);
    return true;
  }
  await bus.requestName(NAME, 0);
  handle = {
    replyDelayMs: 0,
    calls,
    shown: () => [...onScreen.values()],
    waitForCall(predicate, { what, timeoutMs = 30_000 } = {}) {
      return waitFor(() => calls.find(predicate), { timeoutMs, what: what ?? 'a call to the notification service' });
    },
    // Answers once the change is on the bus.
    async setInhibited(on) {
      inhibited = on;
      bus.send(Message.newSignal(PATH, PROPERTIES, 'PropertiesChanged', 'sa{sv}as', [NAME, { Inhibited: new Variant('b', on) }, []]));
      await bus.call(new Message({ destination: 'org.freedesktop.DBus', path: '/org/freedesktop/DBus', interface: 'org.freedesktop.DBus', member: 'GetId' }));
    },
    async stop() {
      if (stopped) return;
      stopped = true;
      await bus.releaseName(NAME).catch(() => {});
      bus.disconnect();
    },
  };
  return handle;
}
