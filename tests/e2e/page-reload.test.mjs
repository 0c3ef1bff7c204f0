// The page's process may end (a crash) or the page may load again: the window draws the same screen again
// from what the application holds, without restarting anything.
import assert from 'node:assert/strict';

import { e2eTest } from './lib/harness.mjs';

e2eTest('after the page process crashes the window draws the same screen again', async (h) => {
  const home = await h.home();
  const app = await h.app({ home });
  await app.find('settings-confirmation-page');
  await app.type('settings-relay', 'http://127.0.0.1:1/typed-before-the-crash');
  const session = await app.page.target().createCDPSession();
  await session.send('Page.crash').catch(() => {});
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
