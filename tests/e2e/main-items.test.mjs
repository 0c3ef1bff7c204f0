// The details and the secret: reading an item without the phone, showing and hiding its secret with one
// approval, editing, saving, creating and deleting items with the approvals each needs, and what stays on
// screen and on disk when an approval is refused, a save fails or a delete fails.
import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import path from 'node:path';

import { e2eTest } from './lib/harness.mjs';
import {
  answerQr, answerDialog, clickRow, dialogText, fieldValue, openVault, rowNames, vaultFiles, waitForField,
} from './lib/vault.mjs';

const seedItems = [
  { name: 'Alpha', username: 'alice', type: 'Login', notes: 'first', password: 'alpha-pw', secretNotes: 'a-notes' },
  { name: 'Bravo', username: 'bob', type: 'Login', notes: 'second', password: 'bravo-pw', secretNotes: 'b-notes' },
  { name: 'Charlie', username: 'carol', type: 'File', notes: 'third', password: 'charlie-pw' },
  { name: 'Delta', username: 'dave', type: 'Secure note', notes: 'fourth', password: 'delta-pw' },
];

async function overlayOpen(app) {
  return app.page.$$eval('.v-overlay--active', (nodes) => nodes.length > 0);
}

// No dialog (and so no QR code) shows up within a while.
async function assertNoApprovalAsked(app, ms = 1500) {
  const deadline = Date.now() + ms;
  while (Date.now() < deadline) {
    assert.equal(await overlayOpen(app), false, 'no dialog expected');
    await new Promise((r) => setTimeout(r, 100));
  }
}

async function mode(app) {
  return app.text('details-mode');
}

async function select(app, name) {
  await clickRow(app, name);
  await waitForField(app, 'item-name', name);
}

async function showSecret(app, phone, { approve = true } = {}) {
  await app.click('secret-show');
  await answerQr(app, phone, { approve });
}

function itemFileFor(files, before) {
  return Object.keys(files).find((name) => name.endsWith('.tavr') && files[name] !== before[name]);
}

e2eTest('details without the phone, the secret with one approval, edits with the approvals they need',
  async (h) => {
    const { app, phone, home } = await openVault(h, { items: seedItems });
    await select(app, 'Bravo');
    await assertNoApprovalAsked(app);
    await assertWholeWindow(app);
    assert.equal(await fieldValue(app, 'item-username'), 'bob');
    assert.equal(await fieldValue(app, 'item-notes'), 'second');
    assert.equal(await app.exists('secret-password'), false);
    await app.screenshot('details-closed');

    await showSecret(app, phone);
    await waitForField(app, 'secret-password', 'bravo-pw');
    assert.equal(await fieldValue(app, 'secret-notes'), 'b-notes');
    await app.screenshot('secret-open');
    await app.click('secret-hide');
    await app.find('secret-show');
    assert.equal((await app.bodyText()).includes('bravo-pw'), false);
    assert.equal(await app.page.$$eval('input, textarea', (all) => all.some((i) => i.value === 'bravo-pw')), false);

    // Generate needs edit mode; notes need no approval.
    await showSecret(app, phone);
    await waitForField(app, 'secret-password', 'bravo-pw');
    await app.click('secret-generate');
    assert.equal(await fieldValue(app, 'secret-password'), 'bravo-pw', 'generate does nothing while viewing');
    await app.click('item-edit');
    await app.click('secret-generate');
    await app.page.waitForFunction(() => document.querySelector('[data-testid="secret-password"] input')?.value
      .length === 20, { timeout: 5000 });
    const generated = await fieldValue(app, 'secret-password');
    await app.type('item-notes', 'second, edited');
    const before = await vaultFiles(home);
    await app.click('item-save');
    await app.page.waitForFunction(() => document.querySelector('[data-testid="details-mode"]')?.innerText ===
      'Viewing', { timeout: 10000 });
    await assertNoApprovalAsked(app);
    assert.equal(await fieldValue(app, 'item-notes'), 'second, edited');
    assert.ok(itemFileFor(await vaultFiles(home), before), 'the item file was written');

    // The saved password is the generated one: hide, show again with the phone.
    await app.click('secret-hide');
    await showSecret(app, phone);
    await waitForField(app, 'secret-password', generated);

    // A rename needs one approval.
    await app.click('item-edit');
    await app.type('item-name', 'Bravo renamed');
    await app.click('item-save');
    await answerQr(app, phone);
    await app.page.waitForFunction(() => [...document.querySelectorAll('[data-testid="item-row"]')]
      .some((tr) => tr.innerText.includes('Bravo renamed')), { timeout: 10000 });
    assert.equal(await mode(app), 'Viewing');

    // A new item needs one approval and becomes the selected row.
    await app.click('item-new');
    assert.equal(await mode(app), 'New item');
    // The cursor waits in the new item's name field.
    await app.page.waitForFunction(() => document.activeElement?.closest('[data-testid="item-name"]'),
      { timeout: 5000 });
    await app.type('item-name', 'Echo');
    await app.type('item-username', 'eve');
    await app.type('secret-password', 'echo-pw');
    await app.click('item-save');
    await answerQr(app, phone);
    await app.page.waitForFunction(() => document.querySelector('.item-row--selected')?.innerText.includes('Echo'),
      { timeout: 10000 });
    assert.equal(await fieldValue(app, 'item-name'), 'Echo');
    // Shown as stored: the secret closed, and what the phone opens is what was typed.
    await app.find('secret-show');
    assert.equal(await app.exists('secret-password'), false);
    await app.screenshot('new-item-saved');
    await showSecret(app, phone);
    await waitForField(app, 'secret-password', 'echo-pw');

    // Delete asks, needs no approval and selects the neighbour.
    await select(app, 'Charlie');
    const files = await vaultFiles(home);
    await app.click('item-delete');
    assert.match(await dialogText(app), /Charlie/);
    await app.screenshot('delete-confirmation');
    await answerDialog(app);
    await app.page.waitForFunction(() => ![...document.querySelectorAll('[data-testid="item-row"]')]
      .some((tr) => tr.innerText.includes('Charlie')), { timeout: 10000 });
    await assertNoApprovalAsked(app, 500);
    assert.equal(await fieldValue(app, 'item-name'), 'Delta');
    await app.page.waitForFunction(() => document.querySelector('.item-row--selected')?.innerText.includes('Delta'),
      { timeout: 5000 });
    assert.equal(Object.keys(await vaultFiles(home)).length, Object.keys(files).length - 1);
    assert.ok((await rowNames(app)).includes('Delta'));
  });

e2eTest('a refused approval, a failed save and a failed delete keep the item on screen and on disk',
  async (h) => {
    const { app, phone, home } = await openVault(h, { items: seedItems });
    await select(app, 'Alpha');
    const stored = await vaultFiles(home);

    // Refused: the error shows, the edit stays on screen, the file stays; Cancel shows what is stored.
    await app.click('item-edit');
    await app.type('item-name', 'Alpha renamed');
    await app.click('item-save');
    await answerQr(app, phone, { approve: false });
    assert.ok((await dialogText(app)).length > 0);
    await app.screenshot('refused-save');
    await answerDialog(app);
    assert.equal(await mode(app), 'Editing');
    assert.equal(await fieldValue(app, 'item-name'), 'Alpha renamed');
    assert.deepEqual(await vaultFiles(home), stored);
    await app.click('item-cancel');
    await waitForField(app, 'item-name', 'Alpha');
    assert.ok((await rowNames(app)).includes('Alpha'));

    // Failed save: the item file cannot be replaced (a folder stands in its place).
    const itemFile = await findItemFile(home, 'Alpha', app);
    await fs.rename(itemFile, `${itemFile}.keep`);
    await fs.mkdir(itemFile);
    await fs.writeFile(path.join(itemFile, 'blocker'), 'x');
    await app.click('item-edit');
    await app.type('item-notes', 'unsaved notes');
    await app.click('item-save');
    assert.ok((await dialogText(app)).length > 0);
    await app.screenshot('failed-save');
    await answerDialog(app);
    assert.equal(await fieldValue(app, 'item-notes'), 'unsaved notes');
    await app.click('item-cancel');
    await waitForField(app, 'item-notes', 'first');

    // Failed delete: the error shows and the item stays selected.
    await app.click('item-delete');
    await answerDialog(app);
    assert.ok((await dialogText(app)).length > 0);
    await app.screenshot('failed-delete');
    await answerDialog(app);
    assert.equal(await fieldValue(app, 'item-name'), 'Alpha');
    assert.ok((await rowNames(app)).includes('Alpha'));
    await fs.rm(itemFile, { recursive: true });
    await fs.rename(`${itemFile}.keep`, itemFile);
    assert.deepEqual(await vaultFiles(home), stored);
  });

e2eTest('a new item hidden before its save keeps its secret', async (h) => {
  const { app, phone } = await openVault(h, { items: seedItems });
  await app.click('item-new');
  await app.type('item-name', 'Hidden new');
  await app.type('secret-password', 'typed-then-hidden');
  await app.click('secret-hide');
  await app.find('secret-show');
  await app.click('item-save');
  await answerQr(app, phone);
  await app.page.waitForFunction(() => document.querySelector('.item-row--selected')?.innerText
    .includes('Hidden new'), { timeout: 10000 });
  await showSecret(app, phone);
  await waitForField(app, 'secret-password', 'typed-then-hidden');
});

e2eTest('secret file content: import from a typed path, export to a new path only, copy the file path',
  async (h) => {
    const { app, phone, home } = await openVault(h, { items: seedItems });
    const source = path.join(home.dir, 'source <&>.bin');
    const bytes = Buffer.from([0, 1, 2, 254, 255, 60, 62, 38]);
    await fs.writeFile(source, bytes);
    await select(app, 'Delta');
    await showSecret(app, phone);
    await app.find('secret-hide');
    await app.click('item-edit');
    await app.type('secret-file-path', `"${source}"`);
    await app.click('secret-import');
    const message = await dialogText(app);
    assert.ok(message.includes(source), message);
    await app.screenshot('imported');
    await answerDialog(app);
    assert.equal(await fieldValue(app, 'secret-file-path'), source, 'the quote marks are gone');
    assert.match(await fieldValue(app, 'secret-file-content'), /8 bytes/);
    await app.click('item-save');
    await answerQr(app, phone);
    await app.page.waitForFunction(() => document.querySelector('[data-testid="details-mode"]')?.innerText ===
      'Viewing', { timeout: 10000 });

    // Export never overwrites: an existing path is refused and left as it was.
    const existing = path.join(home.dir, 'existing.bin');
    await fs.writeFile(existing, 'keep me');
    await app.click('item-edit');
    await app.type('secret-file-path', existing);
    await app.click('secret-export');
    assert.match(await dialogText(app), /exists/);
    await answerDialog(app);
    assert.equal(await fs.readFile(existing, 'utf8'), 'keep me');

    const target = path.join(home.dir, 'exported.bin');
    await app.type('secret-file-path', target);
    await app.click('secret-export');
    await dialogText(app);
    await answerDialog(app);
    assert.deepEqual(await fs.readFile(target), bytes);
    await app.click('item-cancel');

    // The item file's path goes to the clipboard.
    // What the page hands to the clipboard is recorded, since the test cannot read the clipboard back.
    await app.page.evaluate(() => {
      window.copiedTexts = [];
      const write = navigator.clipboard.writeText.bind(navigator.clipboard);
      navigator.clipboard.writeText = (text) => { window.copiedTexts.push(text); return write(text); };
    });
    await app.click('file-menu');
    await new Promise((resolve) => setTimeout(resolve, 350));
    await app.click('copy-file-path');
    await assertNoDialog(app);
    const copied = await app.page.evaluate(() => window.copiedTexts[0] ?? '(nothing copied)');
    assert.match(copied, /\.tavr$/);
    assert.ok(copied.startsWith(home.dataDir), copied);
  });

// The main screen fits the window: the window itself does not scroll and the list's footer is in view.
async function assertWholeWindow(app) {
  const fit = await app.page.evaluate(() => {
    const main = document.querySelector('.tavri-main');
    const footer = document.querySelector('.item-list-footer').getBoundingClientRect();
    return { overflow: main.scrollHeight - main.clientHeight, footerBottom: footer.bottom, height: innerHeight };
  });
  assert.ok(fit.overflow <= 0 && fit.footerBottom <= fit.height, JSON.stringify(fit));
}

async function assertNoDialog(app) {
  await new Promise((r) => setTimeout(r, 300));
  assert.equal(await overlayOpen(app), false);
}

// The item file of the item shown in the details: the file menu names it.
async function findItemFile(home, name, app) {
  const text = await app.text('file-menu');
  const file = text.replace(/^Stored in /, '').trim();
  return path.join(home.dataDir, file);
}

e2eTest('a reload while another page is shown reaches no main-screen component, and the list is right after',
  async (h) => {
    const { app, phone } = await openVault(h, { items: seedItems });
    await select(app, 'Charlie');
    await app.click('drawer-toggle');
    await new Promise((resolve) => setTimeout(resolve, 500));
    await app.click('nav-settings');
    await app.find('settings-page');
    assert.equal(await app.exists('main-screen'), false);
    // A short page leaves the window without a scroll bar.
    assert.equal(await app.page.$eval('.tavri-main', (m) => m.scrollHeight - m.clientHeight), 0);

    await app.click('drawer-toggle');
    await new Promise((resolve) => setTimeout(resolve, 500));
    await app.click('drawer-reload');
    await answerQr(app, phone);
    await app.find('settings-page');
    await app.waitForNoText('Opening the vault');

    await app.click('drawer-toggle');
    await new Promise((resolve) => setTimeout(resolve, 500));
    await app.click('nav-inbox');
    await app.find('main-screen');
    assert.deepEqual(await rowNames(app), ['Alpha', 'Bravo', 'Charlie', 'Delta']);
    await waitForField(app, 'item-name', 'Alpha');
    assert.match(await app.page.$eval('.item-row--selected', (tr) => tr.innerText), /Alpha/);
    // The page's first renders after a navigation replace the handlers of the one before; a click in between
    // would be dropped.
    await new Promise((resolve) => setTimeout(resolve, 500));
    await select(app, 'Delta');
    assert.equal(await app.text('record-count'), '4 items');
  });

e2eTest('opening all secrets asks the phone once; items shown afterwards show their secret without it',
  async (h) => {
    const { app, phone, home } = await openVault(h, { items: seedItems });
    await app.click('app-menu');
    await app.find('menu-open-all');
    await new Promise((resolve) => setTimeout(resolve, 350));
    await app.click('menu-open-all');
    await answerQr(app, phone);
    assert.match(await dialogText(app), /open/i);
    await app.screenshot('all-secrets-opened');
    await answerDialog(app);
    // The item on show stays closed until it is shown again; others show open at once.
    assert.equal(await app.exists('secret-password'), false);
    await select(app, 'Charlie');
    await waitForField(app, 'secret-password', 'charlie-pw');
    await assertNoApprovalAsked(app, 500);

    // A narrow window cuts the folder path short, not the application's name; the path shows in full on hover.
    await app.page.setViewport({ width: 800, height: 600 });
    await new Promise((resolve) => setTimeout(resolve, 300));
    const bar = await app.page.evaluate(() => {
      const title = document.querySelector('[data-testid="app-title"] .v-toolbar-title__placeholder');
      const folder = document.querySelector('[data-testid="folder-path"]');
      return { titleCut: title.scrollWidth > title.clientWidth, folderCut: folder.scrollWidth > folder.clientWidth,
        folderWidth: folder.clientWidth, tip: folder.title,
        gap: folder.getBoundingClientRect().left - title.getBoundingClientRect().right };
    });
    await app.screenshot('narrow-window');
    await assertWholeWindow(app);
    assert.equal(bar.titleCut, false, 'the title is whole');
    assert.ok(bar.folderCut && bar.folderWidth > 100 && bar.gap >= 8, JSON.stringify(bar));
    assert.ok(bar.tip.startsWith(home.dataDir), bar.tip);
  });
