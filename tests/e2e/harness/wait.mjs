export const sleep = (ms) => new Promise((resolveSleep) => setTimeout(resolveSleep, ms));

// Polls `probe` until it returns something truthy and hands that value back. The
// deadline only turns a hang into a readable error; it is not a timing check.
export async function waitFor(probe, { timeoutMs = 30_000, intervalMs = 100, what = 'condition' } = {}) {
  const deadline = Date.now() + timeoutMs;
  let lastError;
  for (;;) {
    try {
      const value = await probe();
      if (value) return value;
      lastError = undefined;
    } catch (error) {
      lastError = error;
    }
    if (Date.now() >= deadline) {
      const cause = lastError ? `: ${lastError.message}` : '';
      throw new Error(`timed out after ${timeoutMs} ms waiting for ${what}${cause}`);
    }
    await sleep(intervalMs);
  }
}

// Resolves to the promise's value, or to `onTimeout` after `ms`. The timer is
// cleared either way, so a finished race does not keep the process alive.
export function raceTimeout(promise, ms, onTimeout = undefined) {
  let timer;
  const timeout = new Promise((resolveTimeout) => {
    timer = setTimeout(() => resolveTimeout(onTimeout), ms);
  });
  return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}
