import { startPrivateBus } from './dbus-session.mjs';

// A private bus in the system bus's place (the program finds it through
// DBUS_SYSTEM_BUS_ADDRESS), so that the login manager it talks to is a double
// and never the machine's.
export function startSystemBus(root) {
  return startPrivateBus(root, { type: 'system', socketName: 'system-bus' });
}
