import dbus from 'dbus-next';

const { Message, Variant } = dbus;

const NAME = 'org.xfce.Xfconf';
const PATH = '/org/xfce/Xfconf';

// A stand-in for XFCE's settings daemon on the private session bus, in the
// test's own process, holding properties by channel: GetProperty answers one (an
// error for one never set, as xfconfd does). The test changes them with
// `setBoolean` and `reset`, which signal PropertyChanged / PropertyRemoved as
// xfconfd does and answer once the signal is on the bus.
export async function serveXfconf(busAddress) {
  const bus = dbus.sessionBus({ busAddress });
  bus.on('error', () => {});
  const properties = new Map();
  const keyOf = (channel, property) => `${channel}\n${property}`;
  const flush = () =>
    bus.call(new Message({ destination: 'org.freedesktop.DBus', path: '/org/freedesktop/DBus', interface: 'org.freedesktop.DBus', member: 'GetId' }));

  bus.addMethodHandler((message) => {
    if (message.path !== PATH || message.interface !== NAME) return false;
    const [channel, property] = message.body;
    const key = keyOf(channel, property);
    switch (message.member) {
      case 'GetProperty':
        if (!properties.has(key)) {
          bus.send(Message.newError(message, 'org.xfce.Xfconf.Error.PropertyNotFound', `Property "${property}" does not exist on channel "${channel}"`));
        } else {
          bus.send(Message.newMethodReturn(message, 'v', [properties.get(key)]));
        }
        return true;
      default:
        return false;
    }
  });
  await bus.requestName(NAME, 0);

  return {
    async setBoolean(channel, property, value) {
      const variant = new Variant('b', value);
      properties.set(keyOf(channel, property), variant);
      bus.send(Message.newSignal(PATH, NAME, 'PropertyChanged', 'ssv', [channel, property, variant]));
      await flush();
    },
    async reset(channel, property) {
      properties.delete(keyOf(channel, property));
      bus.send(Message.newSignal(PATH, NAME, 'PropertyRemoved', 'ss', [channel, property]));
      await flush();
    },
    // The name goes with the connection; asking the bus to release it first
    // would wait for ever on a bus that has gone.
    stop() {
      bus.disconnect();
    },
  };
}
