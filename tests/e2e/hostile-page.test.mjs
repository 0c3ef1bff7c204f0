// What a hostile script in the page may send gets nowhere: a deeply nested event, events for controls drawn
// disabled or read-only, props with Vue's property and attribute prefixes or with markup nested in object
// values, transfers left unfinished, addresses set while the start-up runs, and a navigation away from the
// host page. A change of a field that is refused reaches the user with its reason.
import assert from 'node:assert/strict';
import path from 'node:path';

import { forgeCall, forgeNode, handlerIdOf } from './lib/forge.mjs';
import { e2eTest } from './lib/harness.mjs';
import {
  answerDialog, answerQr, clickRow, dialogText, fieldValue, openVault, seedVault, vaultFiles, waitForField,
} from './lib/vault.mjs';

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
    // The refused change of a field is told; the forged click is not.
    assert.equal(await dialogText(app),
      'The change was not taken: the field it was made in no longer takes changes.');
    await answerDialog(app);
    await new Promise((resolve) => setTimeout(resolve, 1000));
    assert.equal(await overlayOpen(app), false, 'no other dialog opened');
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

// Puts the text into the field at once, as a paste does.
async function paste(app, testId, text) {
  await app.page.$eval(`[data-testid="${testId}"] textarea`, (input, value) => {
    input.value = value;
    input.dispatchEvent(new Event('input', { bubbles: true }));
  }, text);
}

async function waitForMode(app, wanted) {
  await app.page.waitForFunction((m) => document.querySelector('[data-testid="details-mode"]')?.innerText === m,
    { timeout: 60000, polling: 100 }, wanted);
}

e2eTest('unfinished transfers give way to a paste; every refused change of a field says why', async (h) => {
  const { app, phone } = await openVault(h, { items: seedItems });
  await clickRow(app, 'Alpha');
  await waitForField(app, 'item-name', 'Alpha');
  await app.click('secret-show');
  await answerQr(app, phone);
  await app.click('item-edit');
  await waitForMode(app, 'Editing');

  // Two transfers in pieces opened and never finished, as a hostile or broken page leaves them.
  const notes = await handlerIdOf(app.page, 'item-notes', 'update:modelValue');
  assert.equal(typeof notes, 'number');
  const total = (1 << 20) + 10;
  for (const transfer of [900001, 900002]) {
    assert.equal(await forgeCall(app.page, 'dispatchPiece', [notes, transfer, 0, total, '"stale']), true);
  }
  const long = `pasted ${'0123456789'.repeat(150000)} end`;
  await paste(app, 'item-notes', long);
  await app.click('item-save');
  await waitForMode(app, 'Viewing');
  assert.equal(await overlayOpen(app), false, 'the paste was taken without a word');
  assert.equal(await fieldValue(app, 'item-notes'), long, 'the paste arrived whole');

  // The field is read-only now: a change that was on its way is refused, and the user is told.
  assert.equal(await forgeCall(app.page, 'dispatch', [notes, JSON.stringify('late change')]), false);
  assert.equal(await dialogText(app), 'The change was not taken: the field it was made in no longer takes changes.');
  // The box grows into place first.
  await new Promise((resolve) => setTimeout(resolve, 800));
  await app.screenshot('refused-change-box');
  await answerDialog(app);

  // One message longer than one message may be names that limit.
  const tooLong = JSON.stringify('x'.repeat(1 << 20));
  assert.equal(await forgeCall(app.page, 'dispatch', [notes, tooLong]), false);
  assert.equal(await dialogText(app), 'The change was not taken: it is longer than 1,048,576 characters, the most '
    + 'that one message from the window may carry.');
  await answerDialog(app);

  // The field has left the screen with the main page.
  await app.page.evaluate(() => { window.location.hash = '#/about'; });
  await app.find('about-page', { visible: false });
  assert.equal(await forgeCall(app.page, 'dispatch', [notes, JSON.stringify('late change')]), false);
  assert.equal(await dialogText(app), 'The change was not taken: the field it was made in is no longer on screen.');
  await answerDialog(app);
  assert.equal((await app.bodyText()).includes('late change'), false);
}, { timeoutMs: 180000 });

e2eTest('object values of props carry no markup: a menu\'s contentProps, a list item\'s props', async (h) => {
  const { app } = await openVault(h, { count: 1 });
  const markup = (id) => `<b data-testid="${id}">bold</b>`;
  await forgeNode(app.page, {
    c: 'div',
    p: { 'data-testid': 'forged-holder' },
    ch: [
      { c: 'VMenu', p: { modelValue: true, contentProps: { innerHTML: markup('menu-markup'), 'data-testid':
        'forged-menu' } },
      ch: [{ c: 'VCard', ch: ['menu content'] }] },
      { c: 'VList', p: { 'data-testid': 'forged-list', items: [
        { title: 'first', value: 1, props: { innerHTML: markup('item-markup'), 'data-testid': 'forged-item' } },
      ] } },
    ],
  });
  await app.find('forged-item');
  await app.find('forged-menu');
  await new Promise((resolve) => setTimeout(resolve, 500));
  for (const id of ['menu-markup', 'item-markup']) {
    assert.equal(await app.exists(id), false, `${id} was inserted as markup`);
  }
  assert.match(await app.text('forged-item'), /first/);
  assert.match(await app.text('forged-menu'), /menu content/);
  await app.screenshot('forged-object-props');
});

e2eTest('an address set while the start-up runs leaves the start-up page in place', async (h) => {
  const home = await h.home();
  const relay = await h.relay();
  const phoneState = path.join(h.resultsDir, 'phone-state');

  // The welcome page of a first run.
  const first = await h.app({ home });
  await first.find('settings-confirmation-page');
  for (const address of ['inbox', 'about', 'settings']) {
    await first.page.evaluate((a) => { window.location.hash = `#/${a}`; }, address);
    await new Promise((resolve) => setTimeout(resolve, 700));
    assert.ok(await first.exists('settings-confirmation-page'), `#/${address} replaced the welcome page`);
    assert.equal(await first.exists('main-screen'), false);
  }
  await first.close();

  // The QR dialog of the vault's opening, over the start-up page.
  await home.writeSettings({ relayUrl: relay.url, confirmed: true, dataPath: home.dataDir });
  await seedVault({ home, phoneState, items: seedItems, resultsDir: h.resultsDir });
  const phone = await h.phone({ stateDir: phoneState });
  const app = await h.app({ home });
  await app.find('qr-dialog');
  for (const address of ['inbox', 'about']) {
    await app.page.evaluate((a) => { window.location.hash = `#/${a}`; }, address);
    await new Promise((resolve) => setTimeout(resolve, 700));
    assert.ok(await app.exists('init-page'), `#/${address} replaced the start-up page`);
    assert.equal(await app.exists('about-page'), false);
    assert.equal(await app.exists('main-screen'), false);
  }
  await app.screenshot('address-during-start-up');
  await answerQr(app, phone);
  await app.find('main-screen', { timeoutMs: 30000 });
  await clickRow(app, 'Alpha');
  await waitForField(app, 'item-name', 'Alpha');
}, { timeoutMs: 180000 });
