// The page's process may end (a crash) or the page may load again: the window draws the same screen again
// from what the application holds, without restarting anything.
import assert from 'node:assert/strict';
import fs from 'node:fs/promises';

import { e2eTest } from './lib/harness.mjs';

// The app's web engine processes that draw pages.
async function rendererPids(app) {
  const pids = [];
  for (const { pid } of await app.processTree()) {
    const command = await fs.readFile(`/proc/${pid}/cmdline`, 'utf8').catch(() => '');
    if (command.split('\0').includes('--type=renderer')) pids.push(pid);
  }
  return pids;
}

const CrashLine = "The page's process ended unexpectedly; loading the page again.";

e2eTest('after the page process crashes the window draws the same screen again', async (h) => {
  const home = await h.home();
  const app = await h.app({ home });
  await app.find('settings-confirmation-page');
  await app.type('settings-relay', 'http://127.0.0.1:1/typed-before-the-crash');
  const renderers = await rendererPids(app);
  assert.equal(renderers.length, 1, 'one process draws the page');
  const session = await app.page.target().createCDPSession();
  await session.send('Page.crash').catch(() => {});
  // The crash happened: the application saw its page's process end, and that process is gone.
  const crashSeen = Date.now() + 20000;
  while (!app.process.stderr.includes(CrashLine) && Date.now() < crashSeen) {
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  assert.ok(app.process.stderr.includes(CrashLine), `the application reports the crash: ${app.process.tail()}`);
  assert.equal((await rendererPids(app)).includes(renderers[0]), false, 'the crashed process is gone');
  const pages = async () => (await app.browser.pages()).filter((p) => p.url().startsWith('qrc:'));
  let page;
  const deadline = Date.now() + 20000;
  while (!page && Date.now() < deadline) {
    for (const candidate of await pages()) {
      const ready = await candidate.$('[data-testid="settings-confirmation-page"]').catch(() => null);
      if (ready) page = candidate;
    }
    if (!page) await new Promise((resolve) => setTimeout(resolve, 200));
  }
  assert.ok(page, 'the page was drawn again');
  app.page = page;
  const relay = await page.$eval('[data-testid="settings-relay"] input', (input) => input.value);
  assert.equal(relay, 'http://127.0.0.1:1/typed-before-the-crash');
  await app.screenshot('after-crash');
  await app.close();
});
