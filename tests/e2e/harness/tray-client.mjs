import dbus from 'dbus-next';

const ITEM_INTERFACE = 'org.kde.StatusNotifierItem';
const MENU_INTERFACE = 'com.canonical.dbusmenu';

// Unwraps dbus-next Variants recursively so that property values and menu
// layouts compare as plain data.
export function plain(value) {
  if (value instanceof dbus.Variant) return plain(value.value);
  if (Array.isArray(value)) return value.map(plain);
  if (Buffer.isBuffer(value)) return value;
  if (value && typeof value === 'object') {
    return Object.fromEntries(Object.entries(value).map(([key, inner]) => [key, plain(inner)]));
  }
  return value;
}

function layoutNode([id, properties, children]) {
  return { id, properties: plain(properties), children: children.map((child) => layoutNode(plain(child))) };
}

// A test's own connection to the private bus, acting as the panel would: it reads
// a registered item's properties, activates it, and reads and clicks its menu.
export async function connectTrayClient(busAddress) {
  const bus = dbus.sessionBus({ busAddress });
  const proxy = (service, path) => bus.getProxyObject(service, path);

  async function propertiesOf(service, path, interfaceName) {
    const object = await proxy(service, path);
    return plain(await object.getInterface('org.freedesktop.DBus.Properties').GetAll(interfaceName));
  }

  const client = {
    bus,
    async watcherProperties() {
      return propertiesOf('org.kde.StatusNotifierWatcher', '/StatusNotifierWatcher', 'org.kde.StatusNotifierWatcher');
    },
    itemProperties(item) {
      return propertiesOf(item.service, item.path, ITEM_INTERFACE);
    },
    async activate(item, x = 0, y = 0) {
      const object = await proxy(item.service, item.path);
      await object.getInterface(ITEM_INTERFACE).Activate(x, y);
    },
    async menuPath(item) {
      return (await client.itemProperties(item)).Menu;
    },
    // The item's com.canonical.dbusmenu interface, to call as a panel would.
    async menu(item) {
      const object = await proxy(item.service, await client.menuPath(item));
      return object.getInterface(MENU_INTERFACE);
    },
    // The whole menu tree: { id, properties, children }.
    async menuLayout(item) {
      const menu = await client.menu(item);
      const [, root] = await menu.GetLayout(0, -1, []);
      return layoutNode(root);
    },
    async clickMenuEntry(item, entryId) {
      const menu = await client.menu(item);
      await menu.AboutToShow(0).catch(() => {});
      await menu.Event(entryId, 'clicked', new dbus.Variant('i', 0), Math.floor(Date.now() / 1000) >>> 0);
    },
    close() {
      bus.disconnect();
    },
  };
  return client;
}

// Depth-first search for a menu entry whose label (mnemonic underscores removed)
// equals `label`.
export function findMenuEntry(node, label) {
  if (typeof node.properties?.label === 'string' && node.properties.label.replace(/_(_?)/g, '$1') === label) return node;
  for (const child of node.children ?? []) {
    const found = findMenuEntry(child, label);
    if (found) return found;
  }
  return null;
}
