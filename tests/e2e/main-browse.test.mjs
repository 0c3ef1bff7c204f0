// The main screen with a vault of about fifty items: browsing, searching (debounced; several keywords, a
// regular expression, an invalid pattern), the six sort orders, and the sort order and list width kept across
// a restart. Names, user names and notes full of markup show as text.
import assert from 'node:assert/strict';

import { e2eTest } from './lib/harness.mjs';
import {
  answerDialog, answerQr, clickRow, dialogText, fieldValue, openVault, rowNames, rows, waitForField,
} from './lib/vault.mjs';

const markupName = '<b>Bold bank</b> & <i>co</i>';
const markupUser = '<img src=x onerror="document.title=\'owned\'">';
const markupNotes = '<script>document.title="owned"</script>';

function items() {
  const list = [];
  for (let i = 1; i <= 47; i += 1) {
    const n = String(i).padStart(2, '0');
    list.push({ name: `Item ${n}`, username: `user${n}`, type: ['Login', 'Secure note', 'File'][i % 3],
      notes: `notes ${n}`, password: `pw${n}` });
  }
  list.push({ name: 'Mail account', username: 'me@example.org', type: 'Login', notes: 'webmail' });
  list.push({ name: 'Bank', username: 'alice', type: 'Secure note', notes: 'savings' });
  list.push({ name: markupName, username: markupUser, type: 'File', notes: markupNotes });
  return list;
}

async function search(app, text) {
  await app.type('search', text);
}

async function waitForCount(app, text) {
  await app.page.waitForFunction((t) => document.querySelector('[data-testid="record-count"]')?.innerText === t,
    { timeout: 15000, polling: 50 }, text);
}

// Waits until the list shows exactly these names, in any order.
async function waitForNames(app, names) {
  const wanted = JSON.stringify([...names].sort());
  await app.page.waitForFunction((w) => JSON.stringify([...document.querySelectorAll('[data-testid="item-row"]')]
    .map((tr) => tr.querySelectorAll('td')[2]?.innerText.trim()).sort()) === w, { timeout: 15000, polling: 50 }, wanted);
}

async function sortBy(app, key) {
  await app.click('sort-menu');
  // The menu grows into place; a click during that lands beside the item.
  await app.find(`sort-${key}`);
  await new Promise((resolve) => setTimeout(resolve, 350));
  await app.click(`sort-${key}`);
  await app.page.waitForSelector(`[data-testid="sort-${key}"]`, { hidden: true, timeout: 5000 }).catch(() => {});
}

e2eTest('browse, search and sort fifty items; sort order and list width survive a restart', async (h) => {
  const opened = await openVault(h, { items: items() });
  let { app } = opened;
  await waitForCount(app, '50 items');
  await app.screenshot('browse');

  // The first item is selected and its details show without the phone.
  assert.equal(await fieldValue(app, 'item-name'), (await rowNames(app))[0]);

  // Typing does not search until the typing pauses.
  await search(app, 'Bank');
  assert.equal(await app.text('record-count'), '50 items', 'no search before the pause');
  await waitForCount(app, '2 items');
  assert.deepEqual((await rowNames(app)).sort(), ['Bank', markupName].sort());

  await search(app, 'mail|savings');
  await waitForNames(app, ['Bank', 'Mail account']);
  assert.equal(await app.text('record-count'), '2 items');

  await search(app, '^item 0[1-3]$');
  await waitForNames(app, ['Item 01', 'Item 02', 'Item 03']);
  assert.equal(await app.text('record-count'), '3 items');

  // An invalid pattern keeps the list and says why.
  await search(app, 'item (0');
  await app.page.waitForFunction(() => document.querySelector('[data-testid="search"] .v-messages')?.innerText
    .trim().length > 0, { timeout: 15000, polling: 50 });
  assert.equal(await app.text('record-count'), '3 items');
  await app.screenshot('invalid-pattern');

  await app.click('search', { visible: true });
  const clear = await app.page.waitForSelector('[data-testid="search"] .v-field__clearable i', { visible: true });
  await clear.click();
  await waitForCount(app, '50 items');
  assert.equal(await fieldValue(app, 'search'), '');

  // Markup in names, user names and notes is text in the list.
  const markupRow = (await rows(app)).find((r) => r[1] === markupName);
  assert.deepEqual(markupRow.slice(1, 4), [markupName, markupUser, markupNotes]);
  assert.equal(await app.page.$$eval('[data-testid="item-row"] b, [data-testid="item-row"] img, ' +
    '[data-testid="item-row"] script', (n) => n.length), 0);
  await clickRow(app, markupName);
  await waitForField(app, 'item-name', markupName);
  assert.equal(await fieldValue(app, 'item-username'), markupUser);
  assert.equal(await fieldValue(app, 'item-notes'), markupNotes);
  assert.notEqual(await app.page.title(), 'owned');
  await app.screenshot('markup-as-text');
  // And in a message: the delete confirmation names the item as typed.
  await app.click('item-delete');
  assert.ok((await dialogText(app)).includes(markupName));
  assert.equal(await app.page.$$eval('[data-testid="message-box"] b, [data-testid="message-box"] i', (n) => n.length),
    0);
  await app.screenshot('markup-in-message');
  await answerDialog(app, { yes: false });
  assert.equal(await app.text('record-count'), '50 items');

  // The six orders.
  const names = items().map((i) => i.name);
  const collator = new Intl.Collator(undefined);
  const byName = [...names].sort(collator.compare);
  const expectations = {
    0: (list) => assert.deepEqual(list, byName.slice(0, list.length)),
    1: (list) => assert.deepEqual(list, [...byName].reverse().slice(0, list.length)),
    4: (list, all) => assert.equal(all[0][0], 'File'),
    5: (list, all) => assert.equal(all[0][0], 'Secure note'),
  };
  for (const key of [0, 1, 2, 3, 4, 5]) {
    await sortBy(app, key);
    await app.page.waitForFunction((k, texts) => document.querySelector('[data-testid="sort-menu"]')?.innerText
      .includes(texts[k]), { timeout: 10000 }, key,
    ['Name A to Z', 'Name Z to A', 'Oldest first', 'Newest first', 'Type A to Z', 'Type Z to A']);
    const all = await rows(app);
    expectations[key]?.(all.map((r) => r[1]), all);
    // The first entry of the new order is the one shown.
    assert.equal(await fieldValue(app, 'item-name'), all[0][1], `sort ${key}`);
  }
  await sortBy(app, 1);
  await app.page.waitForFunction(() => document.querySelector('[data-testid="sort-menu"]')?.innerText
    .includes('Name Z to A'), { timeout: 10000 });

  // The splitter: a click at 30 % of the bar puts the boundary there.
  const bar = await app.find('splitter-bar');
  const box = await bar.boundingBox();
  await app.page.mouse.click(box.x + box.width * 0.3, box.y + box.height / 2);
  const listWidth = () => app.page.$eval('.main-list', (n) => n.parentElement.getBoundingClientRect().width /
    n.closest('.mad-panes').getBoundingClientRect().width);
  await app.page.waitForFunction(() => {
    const pane = document.querySelector('.main-list')?.parentElement;
    const all = pane?.closest('.mad-panes');
    return pane && all && Math.abs(pane.getBoundingClientRect().width / all.getBoundingClientRect().width - 0.3)
      < 0.05;
  }, { timeout: 10000, polling: 50 });
  const widthBefore = await listWidth();
  // A narrow list still gives the name column room to be read.
  const nameColumn = await app.page.$eval('.item-table .item-head:nth-child(3)', (th) => th.getBoundingClientRect().width);
  assert.ok(nameColumn >= 90, `the name column is ${nameColumn} px wide`);
  await app.screenshot('splitter-moved');

  await app.close();
  const state = JSON.parse(await (await import('node:fs/promises')).readFile(opened.home.stateFile, 'utf8'));
  assert.equal(state.SortOrder, 1);
  assert.ok(Math.abs(state.ListWidth - 30) < 5, `ListWidth ${state.ListWidth}`);

  app = await h.app({ home: opened.home });
  await answerQr(app, opened.phone);
  await app.find('main-screen');
  await waitForCount(app, '50 items');
  assert.match(await app.text('sort-menu'), /Name Z to A/);
  assert.deepEqual((await rowNames(app)).slice(0, 3), [...byName].reverse().slice(0, 3));
  assert.ok(Math.abs((await listWidth()) - widthBefore) < 0.01);
  await app.screenshot('after-restart');
});
