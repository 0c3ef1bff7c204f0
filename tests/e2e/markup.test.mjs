// Text full of markup, in a settings value and in an error message, shows as text and never becomes
// elements of the page.
import assert from 'node:assert/strict';

import { e2eTest } from './lib/harness.mjs';

const markup = '<b data-testid="injected">bold</b><img data-testid="injected-image" src="x">&amp;';

async function assertNoInjectedElements(app) {
  assert.equal(await app.exists('injected'), false);
  assert.equal(await app.exists('injected-image'), false);
  assert.equal(await app.page.evaluate(() => document.querySelectorAll('img[src="x"], b').length), 0);
}

e2eTest('markup typed into a setting and quoted by an error message stays text', async (h) => {
  const home = await h.home();
  const app = await h.app({ home });
  await app.find('settings-confirmation-page');
  await app.type('settings-domain', markup);
  const typed = await app.page.$eval('[data-testid="settings-domain"] input', (input) => input.value);
  assert.equal(typed, markup);
  await assertNoInjectedElements(app);
  await app.click('settings-confirm');

  // The relay domain cannot be looked up; the message quotes it.
  const error = await app.text('init-error', { timeoutMs: 30000 });
  await app.find('message-box');
  const boxText = await app.text('message-box-text');
  assert.ok(boxText.includes(markup) || error.includes(markup),
    `the message quotes the domain as typed: ${boxText} / ${error}`);
  await assertNoInjectedElements(app);
  await app.screenshot('markup-as-text');
  const saved = await home.readSettings();
  assert.equal(saved.TunnelServerDomain, markup);
  await app.close();
});
