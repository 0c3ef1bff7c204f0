// What a hostile script in the page may send gets nowhere: a deeply nested event, events for controls drawn
// disabled or read-only, props with Vue's property and attribute prefixes, and a navigation away from the
// host page.
import assert from 'node:assert/strict';

import { forgeCall, forgeNode, handlerIdOf } from './lib/forge.mjs';
import { e2eTest } from './lib/harness.mjs';
import { answerQr, clickRow, fieldValue, openVault, vaultFiles, waitForField } from './lib/vault.mjs';

const seedItems = [
  { name: 'Alpha', username: 'alice', type: 'Login', notes: 'first', password: 'alpha-pw', secretNotes: 'a-notes' },
];

async function mode(app) {
  return app.text('details-mode');
}

async function overlayOpen(app) {
  return app.page.$$eval('.v-overlay--active', (nodes) => nodes.length > 0);
}

e2eTest('forged events: too deep, to a disabled or read-only control; the next click is answered',
  async (h) => {
    const { app, phone, home } = await openVault(h, { items: seedItems });
    await clickRow(app, 'Alpha');
    await waitForField(app, 'item-name', 'Alpha');
    await app.click('secret-show');
    await answerQr(app, phone);
    await waitForField(app, 'secret-password', 'alpha-pw');
    assert.equal(await mode(app), 'Viewing');
    const stored = await vaultFiles(home);

    const edit = await handlerIdOf(app.page, 'item-edit', 'click');
    assert.equal(typeof edit, 'number');
    const deep = '['.repeat(200000) + ']'.repeat(200000);
    assert.equal(await forgeCall(app.page, 'dispatch', [edit, deep]), false);
    assert.ok(app.process.running, 'the app is alive');
    assert.equal(await mode(app), 'Viewing', 'the deep event ran no handler');

    // Import is drawn disabled while viewing; the name read-only.
    const importClick = await handlerIdOf(app.page, 'secret-import', 'click');
    const rename = await handlerIdOf(app.page, 'item-name', 'update:modelValue');
    assert.equal(typeof importClick, 'number');
    assert.equal(typeof rename, 'number');
    assert.equal(await app.page.$eval('[data-testid="secret-import"]', (n) => n.disabled), true);
    assert.equal(await forgeCall(app.page, 'dispatch', [importClick, 'null']), false);
    assert.equal(await forgeCall(app.page, 'dispatch', [rename, JSON.stringify('Forged name')]), false);
    await new Promise((resolve) => setTimeout(resolve, 1000));
    assert.equal(await overlayOpen(app), false, 'no dialog opened');
    assert.equal(await fieldValue(app, 'item-name'), 'Alpha');
    assert.equal(await fieldValue(app, 'secret-file-path'), '');
    assert.equal((await app.bodyText()).includes('Forged name'), false);
    await app.screenshot('after-forged-events');

    await app.click('item-edit');
    await app.page.waitForFunction(() => document.querySelector('[data-testid="details-mode"]')?.innerText ===
      'Editing', { timeout: 5000 });
    await app.click('item-cancel');
    assert.deepEqual(await vaultFiles(home), stored, 'nothing changed on disk');
  });

e2eTest('a forged tree with prefixed props draws no markup and sets no attribute', async (h) => {
  const { app } = await openVault(h, { count: 1 });
  const markup = '<b data-testid="forged-markup">bold</b><img data-testid="forged-image" src="x">';
  await forgeNode(app.page, {
    c: 'div',
    p: {
      'data-testid': 'forged',
      '.innerHTML': markup,
      '^onclick': 'document.title = "clicked"',
      '^href': 'https://example.com/',
      '^data-smuggled': 'yes',
      '.textContent': 'replaced',
    },
    ch: ['plain text'],
  });
  await forgeNode(app.page, {
    c: 'VBtn', p: { 'data-testid': 'forged-button', '.innerHTML': markup, '^onclick': 'x()', '^href': '/x' },
    ch: ['button'],
  });
  await app.find('forged');
  const forged = await app.page.$eval('[data-testid="forged"]', (n) => ({
    html: n.innerHTML, attributes: n.getAttributeNames(),
  }));
  assert.equal(forged.html, 'plain text');
  assert.deepEqual(forged.attributes.sort(), ['data-testid']);
  const button = await app.page.$eval('[data-testid="forged-button"]', (n) => ({
    attributes: n.getAttributeNames(), tag: n.tagName,
  }));
  assert.equal(button.tag, 'BUTTON');
  assert.equal(button.attributes.some((name) => ['onclick', 'href'].includes(name) || name.startsWith('^')), false);
  assert.equal(await app.exists('forged-markup'), false);
  assert.equal(await app.exists('forged-image'), false);
  await app.click('forged');
  assert.notEqual(await app.page.title(), 'clicked');
  await app.screenshot('forged-tree');
});

e2eTest('a navigation to about:blank brings the host page back, usable', async (h) => {
  const { app } = await openVault(h, { items: seedItems });
  const host = app.page.url();
  await app.page.evaluate(() => {
    window.location = 'about:blank';
  });
  await app.page.waitForFunction((url) => window.location.href === url && document.querySelector(
    '[data-testid="main-screen"]'), { timeout: 20000, polling: 100 }, host).catch(async (error) => {
    await app.screenshot('not-back');
    throw error;
  });
  await clickRow(app, 'Alpha');
  await waitForField(app, 'item-name', 'Alpha');
  await app.click('item-edit');
  await app.page.waitForFunction(() => document.querySelector('[data-testid="details-mode"]')?.innerText ===
    'Editing', { timeout: 5000 });
  await app.screenshot('host-page-back');
});
