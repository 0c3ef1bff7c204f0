// Measured in the real window with 10,000 items: from the phone's approval of the vault open to the list
// painted, from a keystroke in the search field to the re-painted list, and from a row click to the details
// painted. Each figure is the median of several runs; the test prints them and fails only far above the
// targets (1 s, 50 ms after the search's 300 ms typing pause, 30 ms), so that a loaded machine does not fail
// it.
import assert from 'node:assert/strict';
import path from 'node:path';

import { e2eTest } from './lib/harness.mjs';
import { seedVault } from './lib/vault.mjs';

const itemCount = 10000;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// Resolves once the browser has painted a frame in which the list shows that count and its rows.
function paintedCount(page, text, timeout = 60000) {
  return page.waitForFunction((t) => document.querySelector('[data-testid="record-count"]')?.innerText === t
    && document.querySelectorAll('[data-testid="item-row"]').length > 0, { polling: 'raf', timeout }, text);
}

e2eTest('10,000 items: open, search and select stay quick', async (h) => {
  const home = await h.home();
  const relay = await h.relay();
  await home.writeSettings({ relayUrl: relay.url, confirmed: true, dataPath: home.dataDir });
  const phoneState = path.join(h.resultsDir, 'phone-state');
  await seedVault({ home, phoneState, count: itemCount, resultsDir: h.resultsDir });
  const phone = await h.phone({ stateDir: phoneState });

  const opens = [];
  let app;
  for (let run = 0; run < 5; run += 1) {
    if (app) await app.kill();
    app = await h.app({ home });
    await phone.readQr(await app.readQr());
    const { approval } = await phone.nextRequest();
    const started = Date.now();
    await phone.answer(approval, true);
    await paintedCount(app.page, `${itemCount} items`);
    opens.push(Date.now() - started);
  }
  await app.screenshot('10000-items');

  // Scrolling far down draws the rows there: the table holds only those in view, with stand-ins around them.
  await app.page.$eval('[data-testid="item-list-scroll"]', (node) => { node.scrollTop = 5000 * 36; });
  await app.page.waitForFunction(() => [...document.querySelectorAll('[data-testid="item-row"]')]
    .some((tr) => tr.innerText.includes('Item 05001')), { timeout: 10000, polling: 50 });
  const drawnRows = await app.page.$$eval('[data-testid="item-row"]', (rows) => rows.length);
  assert.ok(drawnRows < 100, `${drawnRows} rows drawn`);
  await app.screenshot('scrolled-to-5000');

  // A keystroke in the search field, as the page gets it, until the new list is painted; the field waits
  // for a 300 ms pause in the typing before it searches.
  const searches = [];
  for (const [keywords, expected] of [['00001', '1 item'], ['', `${itemCount} items`], ['Item 0999', '10 items'],
    ['', `${itemCount} items`], ['Item 0998', '10 items'], ['', `${itemCount} items`], ['0000[1-3]$', '3 items']]) {
    const elapsed = await app.page.evaluate(async (k, e) => {
      const input = document.querySelector('[data-testid="search"] input');
      const started = performance.now();
      input.value = k;
      input.dispatchEvent(new Event('input', { bubbles: true }));
      for (;;) {
        await new Promise((resolve) => requestAnimationFrame(resolve));
        if (document.querySelector('[data-testid="record-count"]')?.innerText === e) {
          return performance.now() - started;
        }
        if (performance.now() - started > 30000) return -1;
      }
    }, keywords, expected.replace(/^1 item$/, 'One item'));
    assert.ok(elapsed > 0, `search ${keywords}`);
    searches.push(elapsed);
  }
  await app.screenshot('searched');

  // A click on a row until the details show that row's item.
  const selects = [];
  for (let i = 0; i < 9; i += 1) {
    const elapsed = await app.page.evaluate(async (index) => {
      const row = document.querySelectorAll('[data-testid="item-row"]')[index];
      const name = row.querySelectorAll('td')[2].innerText.trim();
      const started = performance.now();
      row.click();
      for (;;) {
        await new Promise((resolve) => requestAnimationFrame(resolve));
        if (document.querySelector('[data-testid="item-name"] input')?.value === name) {
          return performance.now() - started;
        }
        if (performance.now() - started > 30000) return -1;
      }
    }, 1 + (i % 2));
    assert.ok(elapsed > 0);
    selects.push(elapsed);
  }

  const figures = {
    openMs: median(opens),
    searchKeystrokeToPaintMs: Math.round(median(searches)),
    searchAfterPauseMs: Math.round(median(searches) - 300),
    selectMs: Math.round(median(selects)),
    runs: { opens, searches: searches.map(Math.round), selects: selects.map(Math.round) },
  };
  console.log(`PERFORMANCE ${JSON.stringify(figures)}`);
  assert.ok(figures.openMs < 2000, `open ${figures.openMs} ms`);
  assert.ok(figures.searchAfterPauseMs < 100, `search ${figures.searchAfterPauseMs} ms after the pause`);
  assert.ok(figures.selectMs < 60, `select ${figures.selectMs} ms`);
}, { timeoutMs: 480000 });
