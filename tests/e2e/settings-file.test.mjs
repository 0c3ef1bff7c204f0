// A settings file the welcome page would not have saved, or no settings file at all: the start-up says so once,
// the window stays usable and closes normally, and nothing is written.
import assert from 'node:assert/strict';
import fs from 'node:fs/promises';

import { e2eTest } from './lib/harness.mjs';

// Counts every error box the page opens from now on, also one that closes again between two looks.
async function countBoxes(app) {
  await app.page.evaluate(() => {
    window.__boxes = document.querySelectorAll('[data-testid="message-box"]').length;
    new MutationObserver((changes) => {
      for (const change of changes) {
        for (const node of change.addedNodes) {
          if (node.nodeType !== 1) continue;
          if (node.matches('[data-testid="message-box"]')) window.__boxes += 1;
          window.__boxes += node.querySelectorAll('[data-testid="message-box"]').length;
        }
      }
    }).observe(document.body, { childList: true, subtree: true });
  });
}

const cases = [
  {
    name: 'relay-too-long',
    plant: (home) => home.writeSettings({ relayUrl: `https://relay.example/${'a'.repeat(3000)}` }),
    error: /too long to fit/,
  },
  {
    name: 'relative-data-folder',
    plant: (home) => home.writeSettings({ relayUrl: 'http://127.0.0.1:9/', dataPath: 'vault-here' }),
    error: /full path/,
  },
  {
    name: 'oversized',
    plant: (home) => home.writeSettingsText(`{"ApiKey": "${'k'.repeat(2 * 1024 * 1024)}"}`),
    error: /larger than/,
  },
];

for (const c of cases) {
  e2eTest(`settings file ${c.name}: one error, a usable window, nothing written`, async (h) => {
    const home = await h.home();
    await c.plant(home);
    const before = await home.snapshot();
    const app = await h.app({ home });
    await app.find('message-box', { timeoutMs: 30000 });
    await countBoxes(app);
    const message = await app.text('message-box-text');
    assert.match(message, c.error);
    assert.match(message, /settings file/i);
    assert.equal(await app.exists('init-error'), true);
    assert.equal((await app.text('init-error')).includes(message), false, 'the page does not repeat the box');
    await app.screenshot(`${c.name}-box`);

    await app.click('message-box-yes');
    await app.page.waitForFunction(() => !document.querySelector('[data-testid="message-box"]'), { timeout: 5000 });
    // An error raised again at every render would open box after box within this time.
    await new Promise((resolve) => setTimeout(resolve, 3000));
    assert.equal(await app.page.evaluate(() => window.__boxes), 1, 'exactly one error box');
    assert.equal(await app.exists('message-box'), false);
    assert.equal(await app.exists('settings-confirmation-page'), false);
    await app.screenshot(`${c.name}-after`);

    const ended = await app.close();
    assert.equal(ended.code, 0);
    assert.deepEqual(await home.snapshot(), before);
    await assert.rejects(fs.access(home.stateFile));
  });
}

e2eTest('a FIFO at the settings file does not hang the start', async (h) => {
  const home = await h.home();
  await fs.mkdir(home.appDir, { recursive: true });
  const { execFileSync } = await import('node:child_process');
  execFileSync('mkfifo', [home.settingsFile]);
  const app = await h.app({ home });
  await app.find('message-box', { timeoutMs: 30000 });
  assert.match(await app.text('message-box-text'), /not a regular file/);
  await app.screenshot('fifo-box');
  await app.click('message-box-yes');
  const ended = await app.close();
  assert.equal(ended.code, 0);
  await assert.rejects(fs.access(home.stateFile));
});
