import { chmodSync, existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

// A stand-in for the desktop's "open with the default handler" command. Qt's
// generic Unix services (no portal: not in a sandbox) look for `xdg-open` in PATH
// before anything else, so a script of that name placed first in PATH receives
// every URL the program hands to the system. Each call appends its arguments, one
// JSON array per line, to a log file, and leaves the environment it was started
// with in another (the last call's).
export function makeFakeOpener(root) {
  const binDir = join(root, 'fake-bin');
  const logFile = join(root, 'opened-urls.log');
  const environmentFile = join(root, 'opener-environment.txt');
  mkdirSync(binDir, { recursive: true });
  const script = `#!/bin/sh
# Records what it was asked to open; opens nothing.
printf '%s\\n' "$(/usr/bin/python3 -c 'import json, sys; print(json.dumps(sys.argv[1:]))' "$@")" >> '${logFile}'
env > '${environmentFile}'
exit 0
`;
  const scriptPath = join(binDir, 'xdg-open');
  writeFileSync(scriptPath, script);
  chmodSync(scriptPath, 0o755);
  return {
    binDir,
    logFile,
    calls() {
      if (!existsSync(logFile)) return [];
      return readFileSync(logFile, 'utf8').split('\n').filter(Boolean).map((line) => JSON.parse(line));
    },
    /** The names of the variables the last call was started with. */
    environmentNames() {
      if (!existsSync(environmentFile)) return [];
      return readFileSync(environmentFile, 'utf8')
        .split('\n')
        .filter((line) => line.includes('='))
        .map((line) => line.slice(0, line.indexOf('=')));
    },
  };
}
