// Measured in the real window with 10,000 items, each figure the median of several runs:
// - start to first paint: from the process start to the window's first painted page;
// - open: from the phone's approval of the vault open to the list painted;
// - keystroke: from a keystroke in the search field on the full list (the search just cleared) to the list
//   painted, beyond the field's 300 ms typing pause;
// - select: from a click on a row, after a search was typed and cleared, to the details painted;
// - memory: the app's process tree on the main page, each shared page counted once.
// For the keystroke and the click it also says where the time goes: the application's part (from the event
// to the last patch's arrival), the bytes of the patches, the page's patch (parsing and Vue's update) and the
// rest (layout and paint). It fails only far above the goals, so that a loaded machine does not fail it.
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

async function firstPaintMs(app) {
  await app.process.waitForLine(FirstPaintLine, { timeoutMs: 30000 });
  const index = app.process.lines.findIndex((line) => FirstPaintLine.test(line));
  return app.process.lineTimes[index] - app.process.startedAt;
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

// The medians of a timed action and of its parts, in ms (bytes for the patches' size); pauseMs is taken off
// the total and the application's part.
function splitMedians(samples, pauseMs = 0) {
  const pick = (key, minus = 0) => Math.round((median(samples.map((sample) => sample[key])) - minus) * 10) / 10;
  return {
    totalMs: pick('total', pauseMs),
    appMs: pick('app', pauseMs),
    bytes: pick('bytes'),
    patchMs: pick('patch'),
    layoutPaintMs: pick('paint'),
  };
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
    starts.push(await firstPaintMs(app));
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
    firstPaintMs: median(starts),
    openMs: median(opens),
    keystroke: splitMedians(keystrokes, typingPauseMs),
    clear: splitMedians(clears, typingPauseMs),
    select: splitMedians(selects),
    memoryMb: Math.round(memory.totalKb / 1024),
    memoryByProcess: memory.processes.map(({ name, pssKb }) => `${name} ${Math.round(pssKb / 1024)} MB`),
    runs: {
      starts,
      opens,
      keystrokes: keystrokes.map((sample) => Math.round(sample.total - typingPauseMs)),
      clears: clears.map((sample) => Math.round(sample.total - typingPauseMs)),
      selects: selects.map((sample) => Math.round(sample.total)),
    },
  };
  console.log(`PERFORMANCE ${JSON.stringify(figures)}`);
  assert.ok(figures.firstPaintMs < slack * goals.firstPaintMs, `start to first paint ${figures.firstPaintMs} ms`);
  assert.ok(figures.openMs < 2000, `open ${figures.openMs} ms`);
  assert.ok(figures.keystroke.totalMs < slack * goals.keystrokeMs,
    `keystroke ${figures.keystroke.totalMs} ms after the pause`);
  assert.ok(figures.select.totalMs < slack * goals.selectMs, `select ${figures.select.totalMs} ms`);
  assert.ok(figures.memoryMb < slack * goals.memoryMb, `memory ${figures.memoryMb} MB`);
}, { timeoutMs: 540000 });
