// The tests reach the backend the way the page does: through the page's own web
// channel. The page keeps its channel to itself (no global hook in the product),
// so it is found through the debugging protocol: the handler the channel sets on
// qt.webChannelTransport is bound to the channel, whose `objects.bonko` is the
// bridge. On it, `window.__e2eBridge` offers what the tests need: invoke, callRaw
// and listen, with the page's reply rules ({"ok": value} resolves,
// {"error": message} rejects).

// Runs in the page with `this` = the page's channel.
function installBridge() {
  if (globalThis.__e2eBridge) return true;
  const bonko = this?.objects?.bonko;
  if (!bonko) return false;
  const subscriptions = new Set();
  bonko.event.connect((name, payloadJson) => {
    let payload;
    try {
      payload = JSON.parse(payloadJson);
    } catch {
      return;
    }
    for (const subscription of [...subscriptions]) {
      if (subscription.event === name) subscription.handler(payload);
    }
  });
  // As the page's client does: operations whose answer may come late (a sound is
  // looked up on disk) go through request.
  const answersLater = new Set(['play_sound']);
  const callRaw = (operation, argsJson) =>
    new Promise((resolve, reject) => {
      const method = answersLater.has(operation) ? 'request' : 'call';
      bonko[method](operation, argsJson, (replyJson) => {
        let reply;
        try {
          reply = JSON.parse(replyJson);
        } catch {
          reject(new Error(`Malformed reply to ${operation}: ${replyJson}`));
          return;
        }
        if (reply !== null && typeof reply === 'object' && 'error' in reply) reject(reply.error);
        else if (reply !== null && typeof reply === 'object' && 'ok' in reply) resolve(reply.ok);
        else reject(new Error(`Malformed reply to ${operation}: ${replyJson}`));
      });
    });
  globalThis.__e2eBridge = {
    callRaw,
    invoke: (command, args) => callRaw(command, JSON.stringify(args ?? {})),
    async listen(event, handler) {
      const id = await callRaw('plugin:event|listen', JSON.stringify({ event }));
      const subscription = { event, handler };
      subscriptions.add(subscription);
      return () => {
        if (subscriptions.delete(subscription)) {
          callRaw('plugin:event|unlisten', JSON.stringify({ event, id })).catch(() => {});
        }
      };
    },
  };
  return true;
}

// One attempt: true once `window.__e2eBridge` is there. The page makes its
// channel on its first call, which it makes as soon as it has loaded.
export async function attachPageBridge(page) {
  const cdp = await page.context().newCDPSession(page);
  try {
    const handler = await cdp.send('Runtime.evaluate', {
      expression: 'globalThis.qt?.webChannelTransport?.onmessage',
    });
    if (!handler.result?.objectId) return false;
    const { internalProperties } = await cdp.send('Runtime.getProperties', {
      objectId: handler.result.objectId,
      ownProperties: true,
    });
    const channel = internalProperties?.find((property) => property.name === '[[BoundThis]]')?.value;
    if (!channel?.objectId) return false;
    const { result } = await cdp.send('Runtime.callFunctionOn', {
      objectId: channel.objectId,
      functionDeclaration: installBridge.toString(),
      returnByValue: true,
    });
    return result?.value === true;
  } finally {
    await cdp.detach().catch(() => {});
  }
}
