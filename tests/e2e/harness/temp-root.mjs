import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { onEmergency } from './emergency-cleanup.mjs';

// One temp folder per environment holds every socket, config, home and log, so a
// single removal at the end leaves nothing behind. Paths stay short because unix
// socket paths are limited to 107 bytes.
export function makeTempRoot(prefix = 'bonko-e2e-') {
  const path = mkdtempSync(join(tmpdir(), prefix));
  const remove = () => rmSync(path, { recursive: true, force: true, maxRetries: 3 });
  onEmergency(remove, { last: true });
  return { path, remove };
}
