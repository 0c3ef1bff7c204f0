// Measured in the real window with 10,000 items, each figure the median of several runs:
// - start to first paint: from the process start to the window's first painted page;
// - open: from the phone's approval of the vault open to the list painted;
// - keystroke: from a keystroke in the search field on the full list (the search just cleared) to the list
//   painted, beyond the field's 300 ms typing pause;
// - select: from a click on a row, after a search was typed and cleared, to the details painted;
// - memory: the app's process tree on the main page, each shared page counted once, and the page's script
//   heap.
// For the keystroke and the click it also says where the time goes: the application's part (from the event
// to the last patch's arrival), the bytes of the patches, the page's patch (parsing and Vue's update) and the
// rest (layout and paint); for the start, the web engine's start, the page's load and the first drawing.
// It also scrolls the list to the middle and the end (screenshots of both) and checks the rows drawn, the
// keys and the selection there. It fails only far above the goals, so that a loaded machine does not fail it.
import assert from 'node:assert/strict';
import path from 'node:path';

import { e2eTest } from './lib/harness.mjs';
import { seedVault } from './lib/vault.mjs';

const itemCount = 10000;
const typingPauseMs = 300;
const goals = { firstPaintMs: 300, keystrokeMs: 30, selectMs: 20, memoryMb: 180 };
// How far above a goal a figure may go before the test fails.
const slack = 4;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const FirstPaintLine = /^The window shows its first page\.$/;

// Resolves once the browser has painted a frame in which the list shows that count and its rows.
function paintedCount(page, text, timeout = 60000) {
  return page.waitForFunction((t) => document.querySelector('[data-testid="record-count"]')?.innerText === t
    && document.querySelectorAll('[data-testid="item-row"]').length > 0, { polling: 'raf', timeout }, text);
}

// From the process start to the first painted page, split into the web engine's start (to the page's
// navigation), the page's load (its bundle parsed and run) and the rest (the first view trees drawn).
async function firstPaint(app) {
  await app.process.waitForLine(FirstPaintLine, { timeoutMs: 30000 });
  const index = app.process.lines.findIndex((line) => FirstPaintLine.test(line));
  const total = app.process.lineTimes[index] - app.process.startedAt;
  const { origin, loaded } = await app.page.evaluate(() => ({
    origin: performance.timeOrigin,
    loaded: performance.getEntriesByType('navigation')[0]?.domContentLoadedEventEnd ?? 0,
  }));
  const engine = origin - app.process.startedAt;
  return { total, engine, load: loaded, draw: total - engine - loaded };
}

// Notes the arrival, size and handling time of every message that the application sends to the page, and
// when the page's own update of each has run (Vue updates in a microtask queued by the patch itself).
function watchPatches(page) {
  return page.evaluate(() => {
    const transport = qt.webChannelTransport;
    const received = transport.onmessage;
    window.patchLog = [];
    transport.onmessage = (message) => {
      const entry = { at: performance.now(), bytes: String(message.data).length };
      received.call(transport, message);
      queueMicrotask(() => { entry.updated = performance.now(); });
      window.patchLog.push(entry);
    };
  });
}

// Runs the action in the page and waits for the frame in which done() holds to be painted: a message posted
// from that frame's animation callback arrives after its layout and paint.
async function timeInPage(page, action, done, argument) {
  return page.evaluate(async (actionSource, doneSource, arg) => {
    const act = new Function('arg', actionSource);
    const isDone = new Function('arg', doneSource);
    window.patchLog.length = 0;
    const started = performance.now();
    act(arg);
    for (;;) {
      const painted = await new Promise((resolve) => requestAnimationFrame(() => {
        const shown = isDone(arg);
        const channel = new MessageChannel();
        channel.port1.onmessage = () => resolve(shown ? performance.now() : null);
        channel.port2.postMessage(null);
      }));
      if (painted !== null) {
        const patches = window.patchLog.filter((entry) => entry.at <= painted);
        const last = patches[patches.length - 1];
        return {
          total: painted - started,
          app: last ? last.at - started : 0,
          bytes: patches.reduce((sum, entry) => sum + entry.bytes, 0),
          patch: patches.reduce((sum, entry) => sum + ((entry.updated ?? entry.at) - entry.at), 0),
          paint: last ? painted - (last.updated ?? last.at) : painted - started,
        };
      }
      if (performance.now() - started > 30000) return null;
    }
  }, functionBody(action), functionBody(done), argument);
}

function functionBody(fn) {
  const source = fn.toString();
  return source.slice(source.indexOf('{') + 1, source.lastIndexOf('}'));
}

function typeKeywords(arg) {
  const input = document.querySelector('[data-testid="search"] input');
  input.value = arg.keywords;
  input.dispatchEvent(new Event('input', { bubbles: true }));
}

function countShown(arg) {
  return document.querySelector('[data-testid="record-count"]')?.innerText === arg.expected;
}

function clickRow(arg) {
  document.querySelectorAll('[data-testid="item-row"]')[arg.index].click();
}

function detailsShowRow(arg) {
  return document.querySelector('[data-testid="item-name"] input')?.value === arg.name;
}

// The medians of a timed action's total and of each of its parts (ms; bytes for the patches' size);
// pauseMs is taken off the total and the application's part, which hold the search field's typing pause.
function splitMedians(samples, pauseMs = 0) {
  const out = {};
  for (const key of Object.keys(samples[0])) {
    const minus = key === 'total' || key === 'app' ? pauseMs : 0;
    out[key] = Math.round((median(samples.map((sample) => sample[key])) - minus) * 10) / 10;
  }
  return out;
}

e2eTest('10,000 items: start, open, type, select and memory stay within their goals', async (h) => {
  const home = await h.home();
  const relay = await h.relay();
  await home.writeSettings({ relayUrl: relay.url, confirmed: true, dataPath: home.dataDir });
  const phoneState = path.join(h.resultsDir, 'phone-state');
  await seedVault({ home, phoneState, count: itemCount, resultsDir: h.resultsDir });
  const phone = await h.phone({ stateDir: phoneState });

  const starts = [];
  const opens = [];
  let app;
  for (let run = 0; run < 5; run += 1) {
    if (app) await app.kill();
    app = await h.app({ home });
    starts.push(await firstPaint(app));
    await phone.readQr(await app.readQr());
    const { approval } = await phone.nextRequest();
    const started = Date.now();
    await phone.answer(approval, true);
    await paintedCount(app.page, `${itemCount} items`);
    opens.push(Date.now() - started);
  }
  await app.screenshot('10000-items');
  await new Promise((resolve) => setTimeout(resolve, 1000));
  const memory = await app.proportionalMemory();
  assert.ok(memory.processes.some(({ pid, pssKb }) => pid === app.process.process.pid && pssKb > 0),
    'the app process itself is measured');
  // The page's own share: the script heap that holds the drawn trees and Vue's copies of them.
  const jsHeapMb = await app.page.evaluate(() => Math.round(performance.memory.usedJSHeapSize / 104857.6) / 10);

  await watchPatches(app.page);
  // Each keystroke lands on the full list; the clear that brings the full list back is timed too and
  // reported apart.
  const keystrokes = [];
  const clears = [];
  const searches = [['Item 0999', '10 items'], ['00001', 'One item'], ['Item 0998', '10 items'],
    ['Item 09', '1000 items'], ['Item 0997', '10 items'], ['Item 08', '1000 items'], ['Item 0996', '10 items']];
  for (const [keywords, expected] of searches) {
    const typed = await timeInPage(app.page, typeKeywords, countShown, { keywords, expected });
    assert.ok(typed, `search ${keywords}`);
    keystrokes.push(typed);
    const cleared = await timeInPage(app.page, typeKeywords, countShown,
      { keywords: '', expected: `${itemCount} items` });
    assert.ok(cleared, `clear after ${keywords}`);
    clears.push(cleared);
  }

  // A click on a row of the full list after a search was typed and cleared, until the details show it.
  const selects = [];
  for (let i = 0; i < 9; i += 1) {
    const index = 1 + (i % 3);
    const name = await app.page.$$eval('[data-testid="item-row"]',
      (rows, at) => rows[at].querySelectorAll('td')[2].innerText.trim(), index);
    const clicked = await timeInPage(app.page, clickRow, detailsShowRow, { index, name });
    assert.ok(clicked, `click on row ${index}`);
    selects.push(clicked);
  }
  await app.screenshot('selected');

  const figures = {
    firstPaint: splitMedians(starts),
    openMs: median(opens),
    keystroke: splitMedians(keystrokes, typingPauseMs),
    clear: splitMedians(clears, typingPauseMs),
    select: splitMedians(selects),
    memoryMb: Math.round(memory.totalKb / 1024),
    privateMb: Math.round(memory.privateKb / 1024),
    jsHeapMb,
    memoryByProcess: memory.processes.map(({ name, pssKb }) => `${name} ${Math.round(pssKb / 1024)} MB`),
    runs: {
      starts: starts.map((sample) => Math.round(sample.total)),
      opens,
      keystrokes: keystrokes.map((sample) => Math.round(sample.total - typingPauseMs)),
      clears: clears.map((sample) => Math.round(sample.total - typingPauseMs)),
      selects: selects.map((sample) => Math.round(sample.total)),
    },
  };
  console.log(`PERFORMANCE ${JSON.stringify(figures)}`);

  // The list draws only the rows in view and a margin, however far down it is scrolled, and a row selected
  // there stays selected when it scrolls out of view and back.
  const rowsShown = (name) => app.page.waitForFunction((n) => [
    ...document.querySelectorAll('[data-testid="item-row"]')].some((tr) => tr.innerText.includes(n)),
  { timeout: 10000, polling: 50 }, name);
  const scrollTo = (top) => app.page.$eval('[data-testid="item-list-scroll"]',
    (node, t) => { node.scrollTop = t; }, top);
  const drawnRows = () => app.page.$$eval('[data-testid="item-row"]', (rows) => rows.length);
  const topRows = await drawnRows();
  await scrollTo(5000 * 36);
  await rowsShown('Item 05001');
  const middleRows = await drawnRows();
  assert.ok(middleRows > 10 && middleRows <= topRows, `${middleRows} rows drawn in the middle, ${topRows} at the top`);
  const middleRow = await app.page.evaluateHandle(() => [...document.querySelectorAll('[data-testid="item-row"]')]
    .find((tr) => tr.innerText.includes('Item 05003')));
  await middleRow.asElement().click();
  await app.page.waitForFunction(
    () => document.querySelector('[data-testid="item-name"] input')?.value === 'Item 05003');
  await app.screenshot('scrolled-to-the-middle');
  // The keyboard scrolls the list the user clicked in.
  await app.press('End');
  await rowsShown(`Item ${itemCount}`);
  assert.ok(await drawnRows() <= middleRows, 'no more rows drawn at the end than in the middle');
  await app.screenshot('scrolled-to-the-end');
  await app.press('Home');
  await rowsShown('Item 00001');
  await scrollTo(5000 * 36);
  await rowsShown('Item 05001');
  const selectedRows = await app.page.$$eval('.item-row--selected', (rows) => rows.map((tr) => tr.innerText));
  assert.equal(selectedRows.length, 1);
  assert.match(selectedRows[0], /Item 05003/);
  // A search from there shows its results from their top, in the same scroll area.
  await app.page.$eval('[data-testid="item-list-scroll"]', (node) => { window.listBeforeSearch = node; });
  await app.page.evaluate(typeKeywords, { keywords: 'Item 0500' });
  await paintedCount(app.page, '10 items');
  await rowsShown('Item 05000');
  const afterSearch = await app.page.$eval('[data-testid="item-list-scroll"]',
    (node) => ({ same: node === window.listBeforeSearch, top: node.scrollTop }));
  assert.deepEqual(afterSearch, { same: true, top: 0 });
  await app.screenshot('searched-from-the-middle');

  assert.ok(figures.firstPaint.total < slack * goals.firstPaintMs,
    `start to first paint ${figures.firstPaint.total} ms`);
  assert.ok(figures.openMs < 2000, `open ${figures.openMs} ms`);
  assert.ok(figures.keystroke.total < slack * goals.keystrokeMs,
    `keystroke ${figures.keystroke.total} ms after the pause`);
  assert.ok(figures.select.total < slack * goals.selectMs, `select ${figures.select.total} ms`);
  assert.ok(figures.memoryMb < slack * goals.memoryMb, `memory ${figures.memoryMb} MB`);
}, { timeoutMs: 540000 });
