// What a user meets on the main screen and around it, at 1200x800 and at 1024x600: the list fits its pane
// (no sideways scroll bar, every column header whole, the name readable), a saved item that sorts last is in
// view with its row marked, a new item leaves no row marked, "Show" is drawn disabled while no item is shown,
// the reason that start-up stopped stays on the page once its one box is closed, and the backup page draws the
// chosen rows' boxes as live as the rows.
import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import path from 'node:path';

import { openFromDrawer } from './lib/datapages.mjs';
import { e2eTest } from './lib/harness.mjs';
import { answerDialog, answerQr, openVault, rowNames } from './lib/vault.mjs';

const sizes = [{ width: 1200, height: 800 }, { width: 1024, height: 600 }];
const sizeName = ({ width, height }) => `${width}x${height}`;

function items(count) {
  const list = [];
  for (let i = 1; i <= count; i += 1) {
    const n = String(i).padStart(2, '0');
    list.push({ name: `Account number ${n}`, username: `user${n}@example.org`, type: ['Login', 'Secure note'][i % 2],
      notes: `notes of account ${n}`, password: `pw${n}` });
  }
  return list;
}

async function resize(app, size) {
  await app.page.setViewport(size);
  // The splitter and the list follow the window's new size.
  await app.page.waitForFunction((w) => window.innerWidth === w
    && document.querySelector('[data-testid="item-list-scroll"]')?.clientWidth > 0, { timeout: 5000 }, size.width);
  await new Promise((resolve) => setTimeout(resolve, 300));
}

// How the list lies in its pane: the scroll area, its header cells and the name column.
async function listLayout(app) {
  return app.page.evaluate(() => {
    const scroller = document.querySelector('[data-testid="item-list-scroll"]');
    const box = scroller.getBoundingClientRect();
    const heads = [...scroller.querySelectorAll('thead th')].map((th) => {
      const r = th.getBoundingClientRect();
      // The text's own width: scrollWidth is rounded, and an ellipsis may take the last pixel's place.
      const range = document.createRange();
      range.selectNodeContents(th);
      const style = getComputedStyle(th);
      const room = th.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
      const needs = range.getBoundingClientRect().width;
      return { text: th.innerText.trim(), left: r.left, right: r.right, width: r.width, needs,
        cut: needs > room + 0.01 };
    });
    return { left: box.left, right: box.right, scrollWidth: scroller.scrollWidth, clientWidth: scroller.clientWidth,
      heads };
  });
}

function assertListFits(layout, size) {
  const where = `${sizeName(size)}: ${JSON.stringify(layout)}`;
  assert.ok(layout.scrollWidth <= layout.clientWidth, `no sideways scroll bar at ${where}`);
  assert.equal(layout.heads.length, 6, where);
  for (const head of layout.heads.filter((h) => h.text)) {
    assert.ok(head.left >= layout.left - 0.5 && head.right <= layout.right + 0.5, `${head.text} in the pane at ${where}`);
    assert.equal(head.cut, false, `${head.text} whole at ${where}`);
  }
  const name = layout.heads.find((h) => h.text === 'Name');
  assert.ok(name.width >= 120, `the name keeps a readable width at ${where}`);
}

// The marked rows' texts and whether the first of them lies wholly inside the list's scroll area, below its
// header.
async function markedRows(app) {
  return app.page.evaluate(() => {
    const scroller = document.querySelector('[data-testid="item-list-scroll"]');
    const box = scroller.getBoundingClientRect();
    const header = scroller.querySelector('thead').getBoundingClientRect();
    const marked = [...document.querySelectorAll('[data-testid="item-row"].item-row--selected')];
    const first = marked[0]?.getBoundingClientRect();
    return {
      names: marked.map((tr) => tr.querySelectorAll('td')[2].innerText.trim()),
      inView: Boolean(first) && first.top >= header.bottom - 0.5 && first.bottom <= box.bottom + 0.5,
      scrollTop: scroller.scrollTop,
    };
  });
}

e2eTest('the list fits its pane, a saved item is in view, and a new item marks no row', async (h) => {
  const { app, phone } = await openVault(h, { items: items(30) });
  for (const [index, size] of sizes.entries()) {
    await resize(app, size);
    await app.page.$eval('[data-testid="item-list-scroll"]', (el) => { el.scrollTop = 0; });
    const layout = await listLayout(app);
    await app.screenshot(`list-${sizeName(size)}`);
    assertListFits(layout, size);

    // A new item: the list marks no row while it is typed.
    await app.click('item-new');
    await app.page.waitForFunction(() => document.querySelector('[data-testid="details-mode"]')?.innerText
      === 'New item', { timeout: 10000 });
    await app.page.waitForFunction(() => !document.querySelector('.item-row--selected'), { timeout: 5000 });
    await app.screenshot(`new-item-${sizeName(size)}`);

    // It sorts after every other row: after Save it is marked and in view.
    const name = `Zulu saved last ${index + 1} at ${sizeName(size)}`;
    await app.type('item-name', name);
    await app.click('item-save');
    await answerQr(app, phone);
    await app.page.waitForFunction((n) => document.querySelector('.item-row--selected')?.innerText.includes(n),
      { timeout: 15000, polling: 50 }, name);
    await app.page.waitForFunction(() => {
      const scroller = document.querySelector('[data-testid="item-list-scroll"]');
      const row = document.querySelector('.item-row--selected')?.getBoundingClientRect();
      return row && row.bottom <= scroller.getBoundingClientRect().bottom + 0.5;
    }, { timeout: 5000, polling: 50 }).catch(() => {});
    const marked = await markedRows(app);
    await app.screenshot(`saved-last-${sizeName(size)}`);
    assert.deepEqual(marked.names, [name]);
    assert.ok(marked.inView, `the saved row is inside the list at ${sizeName(size)}: ${JSON.stringify(marked)}`);
    assert.ok(marked.scrollTop > 0, 'the list scrolled to it');
    assert.equal((await rowNames(app)).at(-1), name);
  }
  await app.close();
});

e2eTest('with no item, Show is drawn disabled and does nothing', async (h) => {
  const { app } = await openVault(h, { count: 0 });
  for (const size of sizes) {
    await resize(app, size);
    const show = await app.find('secret-show');
    assert.equal(await show.evaluate((button) => button.disabled), true, `Show disabled at ${sizeName(size)}`);
    await app.screenshot(`no-item-show-disabled-${sizeName(size)}`);
  }
  await app.page.$eval('[data-testid="secret-show"]', (button) => button.click());
  await new Promise((resolve) => setTimeout(resolve, 500));
  assert.equal(await app.exists('qr-dialog'), false, 'no approval is asked for');
  await app.close();
});

e2eTest('the reason start-up stopped stays on the page once its one box is closed', async (h) => {
  const home = await h.home();
  await home.writeSettings({ relayUrl: 'ftp://relay.invalid/', confirmed: true, dataPath: home.dataDir });
  const app = await h.app({ home });
  await app.find('message-box', { timeoutMs: 30000 });
  await app.page.evaluate(() => {
    window.boxes = document.querySelectorAll('[data-testid="message-box"]').length;
    new MutationObserver((changes) => {
      for (const change of changes) {
        for (const node of change.addedNodes) {
          if (node.nodeType === 1 && (node.matches('[data-testid="message-box"]')
            || node.querySelector('[data-testid="message-box"]'))) window.boxes += 1;
        }
      }
    }).observe(document.body, { childList: true, subtree: true });
  });
  const reason = await app.text('message-box-text');
  assert.match(reason, /ftp/);
  for (const size of sizes) {
    await app.page.setViewport(size);
    if (size === sizes[0]) {
      await answerDialog(app);
      await app.find('init-reason');
    }
    await new Promise((resolve) => setTimeout(resolve, 300));
    const shown = await app.text('init-reason');
    assert.ok(shown.includes(reason), `the page keeps the reason: ${shown}`);
    const whole = await app.page.$eval('[data-testid="init-reason"]', (node) => {
      const r = node.getBoundingClientRect();
      return r.right <= window.innerWidth && r.bottom <= window.innerHeight && node.scrollWidth <= node.clientWidth;
    });
    assert.equal(whole, true, `the reason is readable at ${sizeName(size)}`);
    await app.screenshot(`start-up-reason-${sizeName(size)}`);
  }
  await new Promise((resolve) => setTimeout(resolve, 1000));
  assert.equal(await app.page.evaluate(() => window.boxes), 1, 'still only one box');
  assert.equal(await app.exists('message-box'), false);
  await app.close();
});

e2eTest('the backup page draws a chosen row\'s box live, and a click on the box flips it once', async (h) => {
  const home = await h.home();
  const relay = await h.relay();
  const chosen = path.join(home.dir, 'backups-chosen');
  const other = path.join(home.dir, 'backups-other');
  await fs.mkdir(chosen);
  await fs.mkdir(other);
  await home.writeSettings({ relayUrl: relay.url, confirmed: true, dataPath: home.dataDir,
    backupFolders: [chosen, other].join(';'), selectedBackupFolders: chosen });
  const { app } = await openVault(h, { home, relay, items: items(2) });
  await openFromDrawer(app, 'nav-backup');
  await app.find('backup-page');
  const look = (index) => app.page.$eval(`[data-testid="backup-table-check-${index}"]`, (node) => ({
    checked: node.querySelector('input').checked,
    disabled: node.querySelector('input').disabled || node.classList.contains('v-selection-control--disabled'),
    color: getComputedStyle(node.querySelector('.v-icon')).color,
    opacity: getComputedStyle(node.querySelector('.v-selection-control__input')).opacity,
  }));
  const ticked = await look(0);
  await app.screenshot('backup-chosen-row');
  assert.equal(ticked.checked, true);
  assert.equal(ticked.disabled, false, 'the box is not drawn as disabled');
  assert.equal(ticked.color, 'rgb(81, 43, 223)', 'the mark has the application\'s colour, not grey');
  assert.equal(ticked.opacity, '1');

  await app.page.$eval('[data-testid="backup-table-check-1"] input', (input) => input.click());
  await app.page.waitForFunction(() => document.querySelector('[data-testid="backup-table-check-1"] input')
    ?.checked, { timeout: 5000, polling: 50 });
  await new Promise((resolve) => setTimeout(resolve, 300));
  assert.equal((await look(1)).checked, true, 'one click on the box, one change');
  assert.equal((await look(0)).checked, true, 'the other row is left as it was');
  await app.close();
});
