// Steps the sound tests share: ask for a sound and insist it was taken; stop and
// wait until the sink has been quiet a moment.
import assert from 'node:assert/strict';

export async function playSound(program, name) {
  assert.deepEqual(await program.invoke('play_sound', { name }), { ok: true, value: null }, `play_sound ${name}`);
}

export async function stopAndWaitForQuiet(program, recorder) {
  assert.deepEqual(await program.invoke('stop_sound', {}), { ok: true, value: null });
  await recorder.waitForSilence(recorder.frames(), { quietMs: 200 });
}
