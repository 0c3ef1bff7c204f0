// Start-up time (process start to the first painted page, median of five cold starts, each on a fresh
// home) and the memory of all the app's processes on the main page (resident, and with each shared page
// counted once). The figures go to
// e2e-results/performance.json; the bounds below only catch a gross regression.
import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import path from 'node:path';

import { e2eTest } from './lib/harness.mjs';
import { resultsRoot } from './lib/paths.mjs';

const FirstPaintLine = /^The window shows its first page\.$/;

async function firstPaintMs(app) {
  await app.process.waitForLine(FirstPaintLine, { timeoutMs: 30000 });
  const index = app.process.lines.findIndex((line) => FirstPaintLine.test(line));
  return app.process.lineTimes[index] - app.process.startedAt;
}

e2eTest('start-up time and memory', async (h) => {
  const starts = [];
  for (let run = 0; run < 5; run += 1) {
    const home = await h.home();
    const app = await h.app({ home });
    starts.push(await firstPaintMs(app));
    await app.find('settings-confirmation-page');
    await app.kill();
  }
  const sorted = [...starts].sort((a, b) => a - b);
  const median = sorted[2];

  const { home } = await h.homeWithRelay({ confirmed: true });
  const phone = await h.phone({ approveAll: true });
  const app = await h.app({ home });
  await phone.readQr(await app.readQr());
  const { pairingCode } = await phone.nextRequest();
  await app.type('pairing-code', pairingCode);
  await app.click('qr-continue');
  await app.find('main-page', { timeoutMs: 30000 });
  await new Promise((resolve) => setTimeout(resolve, 1000));
  const residentKb = await app.residentMemoryKb();
  const { totalKb: proportionalKb } = await app.proportionalMemory();
  await app.close();

  const figures = {
    firstPaintMs: starts,
    medianFirstPaintMs: median,
    mainPageResidentKb: residentKb,
    mainPageProportionalKb: proportionalKb,
  };
  await fs.mkdir(resultsRoot, { recursive: true });
  await fs.writeFile(path.join(resultsRoot, 'performance.json'), JSON.stringify(figures, null, 2));
  console.log(JSON.stringify(figures));
  assert.ok(median < 10000, `median start to first paint ${median} ms`);
  assert.ok(residentKb > 0 && residentKb < 2000000, `resident memory ${residentKb} KiB`);
}, { timeoutMs: 240000 });
