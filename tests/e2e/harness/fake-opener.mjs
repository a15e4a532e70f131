import { chmodSync, existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

// A stand-in for the desktop's "open with the default handler" command. Qt's
// generic Unix services (no portal: not in a sandbox) look for `xdg-open` in PATH
// before anything else, so a script of that name placed first in PATH receives
// every URL the program hands to the system. Each call appends its arguments, one
// JSON array per line, to a log file.
export function makeFakeOpener(root) {
  const binDir = join(root, 'fake-bin');
  const logFile = join(root, 'opened-urls.log');
  mkdirSync(binDir, { recursive: true });
  const script = `#!/bin/sh
# Records what it was asked to open; opens nothing.
printf '%s\\n' "$(/usr/bin/python3 -c 'import json, sys; print(json.dumps(sys.argv[1:]))' "$@")" >> '${logFile}'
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
  };
}
