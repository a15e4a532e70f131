import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const harnessDir = dirname(fileURLToPath(import.meta.url));
export const e2eDir = resolve(harnessDir, '..');
export const repoRoot = resolve(e2eDir, '..', '..');

// BONKO_BINARY lets a developer point the suite at another build (a sanitizer
// build, say) without copying it over the regular one.
export const bonkoBinary = process.env.BONKO_BINARY
  ? resolve(process.env.BONKO_BINARY)
  : join(repoRoot, 'build', 'backend', 'bonko');

// Debian's interpreter, not whatever python3 comes first in PATH: python3-xlib is
// installed for Debian's python only.
export const systemPython = '/usr/bin/python3';
