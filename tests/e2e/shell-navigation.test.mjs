// The frame around the pages: after every navigation the keyboard focus is inside the new page, and the
// page's title and the window's own title name it; the drawer holds the five links; a click on the row of the
// item being edited keeps the editor; and the main screen's texts fit where they stand.
import assert from 'node:assert/strict';

import { closeDrawer, openFromMenu, settle } from './lib/datapages.mjs';
import { e2eTest } from './lib/harness.mjs';
import { openByAddress, waitForTitle, waitForWindowTitle } from './lib/routes.mjs';
import { answerQr, clickRow, fieldValue, openVault, waitForField } from './lib/vault.mjs';

const seedItems = [
  { name: 'Alpha', username: 'alice', type: 'Login', notes: 'first', password: 'alpha-pw' },
  { name: 'Delta', username: 'dave', type: 'Secure note', notes: 'fourth', password: 'delta-pw' },
];

// Where the focus is: inside the page's content (and not the body or a menu entry), and what it is.
async function focusPlace(app) {
  return app.page.evaluate(() => {
    const active = document.activeElement;
    return {
      inPage: Boolean(active && active !== document.body && active.closest('.tavri-content')),
      inDrawer: Boolean(active?.closest('.v-navigation-drawer')),
      what: active ? `${active.tagName}.${active.className}` : 'none',
    };
  });
}

async function assertFocusedIn(app, page) {
  await app.page.waitForFunction((id) => {
    const active = document.activeElement;
    const content = active?.closest('.tavri-content');
    return content && active !== document.body && content.querySelector(`[data-testid="${id}"]`);
  }, { timeout: 5000, polling: 50 }, page).catch(() => {});
  const place = await focusPlace(app);
  assert.ok(place.inPage, `focus inside the ${page} page, not on ${place.what}`);
  assert.equal(place.inDrawer, false);
}

// The drawer closes by itself when a page is chosen; a click beside it would move the focus itself.
async function openFromDrawer(app, entry) {
  await app.click('drawer-toggle');
  await settle(app, entry);
  await app.click(entry);
  await app.page.waitForFunction(() => !document.querySelector('.v-navigation-drawer--active')
    && !document.querySelector('.v-navigation-drawer__scrim'), { timeout: 5000, polling: 50 });
}

// Whether the details' file line shows whole as the pane is drawn: inside every box that clips it.
async function storedInLineFits(app) {
  return app.page.evaluate(() => {
    const pane = document.querySelector('[data-testid="details"]');
    const line = document.querySelector('[data-testid="file-menu"]');
    if (!pane || !line) return 'no line';
    const box = line.getBoundingClientRect();
    if (box.bottom > window.innerHeight) return `below the window (${box.bottom} > ${window.innerHeight})`;
    for (let node = line.parentElement; node; node = node.parentElement) {
      const style = getComputedStyle(node);
      if (style.overflowY === 'visible' && style.overflowX === 'visible') continue;
      const clip = node.getBoundingClientRect();
      if (box.bottom > clip.bottom + 0.5 || box.top < clip.top - 0.5) {
        return `cut by ${node.className || node.tagName} (${box.top}-${box.bottom} in ${clip.top}-${clip.bottom})`;
      }
    }
    return 'fits';
  });
}

async function mode(app) {
  return app.text('details-mode');
}

e2eTest('navigation moves the focus into the page and names it in the title', async (h) => {
  const { app } = await openVault(h, { items: seedItems });
  assert.match(await waitForTitle(app, /^Items - /), /PasswordManager$/);
  await assertFocusedIn(app, 'main-screen');

  // The drawer: the new-item button, the five links, the reload button; no sample pages.
  await app.click('drawer-toggle');
  await app.find('nav-menu');
  const links = await app.page.$$eval('[data-testid="nav-menu"] [data-testid^="nav-"]',
    (nodes) => nodes.map((n) => n.innerText.trim()));
  assert.deepEqual(links, ['Items', 'Backup', 'Restore', 'Settings', 'About']);
  assert.equal(await app.exists('nav-samples-toggle'), false);
  assert.equal(await app.exists('drawer-new-item'), true);
  await app.screenshot('drawer');
  await closeDrawer(app);

  const steps = [
    { open: () => openFromDrawer(app, 'nav-backup'), page: 'backup-page', title: /^Backup - / },
    { open: () => openFromDrawer(app, 'nav-restore'), page: 'restore-page', title: /^Restore - / },
    { open: () => openFromDrawer(app, 'nav-settings'), page: 'settings-page', title: /^Settings - / },
    { open: () => openFromDrawer(app, 'nav-about'), page: 'about-page', title: /^About - / },
    { open: () => openFromMenu(app, 'menu-export'), page: 'export-page', title: /^Export - / },
    { open: () => openFromMenu(app, 'menu-import'), page: 'import-page', title: /^Import - / },
    { open: () => openByAddress(app, 'demo'), page: 'demo-page', title: /^Controls - / },
    { open: () => openByAddress(app, 'no-such-page'), page: 'not-found', title: /^Page not found - / },
    { open: () => openFromDrawer(app, 'nav-inbox'), page: 'main-screen', title: /^Items - / },
  ];
  for (const step of steps) {
    await step.open();
    await app.find(step.page, { visible: false });
    const title = await waitForTitle(app, step.title);
    // The window around the page carries the page's title.
    assert.equal(await waitForWindowTitle(app, step.title), title);
    await assertFocusedIn(app, step.page);
    await app.screenshot(`focus-${step.page}`);
  }
  // The next Tab goes on from inside the page.
  await app.page.keyboard.press('Tab');
  assert.equal((await focusPlace(app)).inPage, true);
  await app.close();
});

e2eTest('a click on the row being edited keeps the editor; the texts of the main screen fit', async (h) => {
  const { app, phone } = await openVault(h, { items: seedItems });
  await clickRow(app, 'Alpha');
  await waitForField(app, 'item-name', 'Alpha');
  await app.click('item-edit');
  await app.type('item-notes', 'first unsaved');
  await clickRow(app, 'Alpha');
  // The details never say "Viewing" above values that are not stored.
  await new Promise((r) => setTimeout(r, 300));
  assert.equal(await mode(app), 'Editing');
  assert.equal(await fieldValue(app, 'item-notes'), 'first unsaved');
  assert.equal(await app.exists('item-save'), true);
  assert.equal(await app.exists('item-cancel'), true);
  await app.screenshot('row-click-while-editing');
  await app.click('item-cancel');
  await waitForField(app, 'item-notes', 'first');
  assert.equal(await mode(app), 'Viewing');

  // Another row shows that item as stored.
  await app.click('item-edit');
  await app.type('item-notes', 'first unsaved');
  await clickRow(app, 'Delta');
  await waitForField(app, 'item-name', 'Delta');
  assert.equal(await mode(app), 'Viewing');
  assert.equal(await fieldValue(app, 'item-notes'), 'fourth');
  await clickRow(app, 'Alpha');
  await waitForField(app, 'item-notes', 'first');

  // The type column shows "Secure note" whole; the details' last line is inside the pane.
  const typeCell = await app.page.$$eval('[data-testid="item-row"]', (rows) => {
    const cell = rows.map((tr) => [...tr.querySelectorAll('td')].find((td) => td.innerText.includes('Secure')))
      .find(Boolean);
    return cell ? { text: cell.innerText.trim(), cut: cell.scrollWidth > cell.clientWidth } : null;
  });
  assert.deepEqual(typeCell, { text: 'Secure note', cut: false });
  assert.equal(await storedInLineFits(app), 'fits');
  await app.screenshot('main-screen-texts');
  await app.click('secret-show');
  await answerQr(app, phone);
  await waitForField(app, 'secret-password', 'alpha-pw');
  assert.equal(await storedInLineFits(app), 'fits');
  await app.screenshot('main-screen-secret-open');

  // A new item saved without a password: the details show it as stored.
  await app.click('item-new');
  await app.type('item-name', 'Foxtrot');
  await app.click('item-save');
  await answerQr(app, phone);
  await app.page.waitForFunction(() => document.querySelector('.item-row--selected')?.innerText.includes('Foxtrot'),
    { timeout: 10000 });
  assert.equal(await mode(app), 'Viewing');
  // Shown as stored: the secret closed behind Show, no Hide above an empty password field.
  await app.find('secret-show');
  assert.equal(await app.exists('secret-hide'), false);
  assert.equal(await app.exists('secret-password'), false);
  await app.screenshot('new-item-saved');
  await app.close();
});
