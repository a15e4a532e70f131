// Plays the user at the program's open-file dialog: Qt's own widget dialog here,
// since the private session has no desktop whose dialog Qt would use instead.
// There is no window manager either, so the dialog is given the keyboard focus
// by hand before anything is typed.
import { runCommand } from './run-command.mjs';
import { waitFor } from './wait.mjs';

const DIALOG_TITLE = '^Open';

const xdotool = (display, args) => runCommand('xdotool', args, { env: { PATH: process.env.PATH, DISPLAY: display } });

async function focusDialog(display) {
  await waitFor(
    async () => {
      const { code } = await xdotool(display, ['search', '--onlyvisible', '--name', DIALOG_TITLE]);
      return code === 0;
    },
    { what: 'the open-file dialog to show' },
  );
  const focus = await xdotool(display, ['search', '--onlyvisible', '--name', DIALOG_TITLE, 'windowfocus', '--sync']);
  if (focus.code !== 0) throw new Error(`could not focus the open-file dialog: ${focus.stderr.trim()}`);
}

export async function waitForDialogGone(display) {
  await waitFor(
    async () => (await xdotool(display, ['search', '--onlyvisible', '--name', DIALOG_TITLE])).code === 1,
    { what: 'the open-file dialog to close' },
  );
}

/** Types `path` into the dialog's file name field and confirms with Enter. */
export async function chooseFileInDialog(display, path) {
  await focusDialog(display);
  const typed = await xdotool(display, ['type', '--delay', '10', path]);
  if (typed.code !== 0) throw new Error(`xdotool type failed: ${typed.stderr.trim()}`);
  await xdotool(display, ['key', 'Return']);
  await waitForDialogGone(display);
}

export async function cancelDialog(display) {
  await focusDialog(display);
  await xdotool(display, ['key', 'Escape']);
  await waitForDialogGone(display);
}
