// The newcomer's trial on a machine without a display (bash scripts/app.sh --local-phone): it must walk
// first run, pairing and main page alone, save a picture of each screen and end with status 0; a second
// trial with the same folder must reach the main page without pairing again.
import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import path from 'node:path';

import { e2eTest } from './lib/harness.mjs';
import { LineProcess } from './lib/process.mjs';

async function runTrial(h, trialDir) {
  const env = { ...process.env, TAVRI_TRIAL_DIR: trialDir };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const trial = new LineProcess('trial', process.execPath, ['local-phone.mjs'], { env });
  h.processes.push(trial);
  await trial.waitForLine(/^trial: done; the screens are in (.+)$/, { timeoutMs: 150000 });
  const { code } = await trial.exited;
  assert.equal(code, 0, trial.tail());
  return trial.lines;
}

e2eTest('the local trial walks first run to the main page headless, and pairs only once', async (h) => {
  const trialDir = path.join(h.resultsDir, 'trial');
  await fs.rm(trialDir, { recursive: true, force: true });

  const first = await runTrial(h, trialDir);
  assert.ok(first.some((line) => /typed the pairing code/.test(line)), first.join('\n'));
  const [screens] = (await fs.readdir(trialDir)).filter((name) => name.startsWith('screens-'));
  const pictures = await fs.readdir(path.join(trialDir, screens));
  for (const screen of ['settings-confirmation', 'qr-code', 'qr-dialog', 'main-page']) {
    assert.ok(pictures.some((name) => name.endsWith(`-${screen}.png`)), `${screen} in ${pictures}`);
  }

  const second = await runTrial(h, trialDir);
  assert.ok(!second.some((line) => /pairing code/.test(line)), second.join('\n'));
  assert.ok(second.some((line) => /same phone as before/.test(line)), second.join('\n'));
}, { timeoutMs: 360000 });
