// The about page and the sample pages render through the drawer, and none of them, nor a data page, turns a
// text into markup: a pasted path with tags stays text.
import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import path from 'node:path';

import { openFromDrawer, openFromMenu, settle } from './lib/datapages.mjs';
import { e2eTest } from './lib/harness.mjs';
import { openByAddress } from './lib/routes.mjs';
import { fieldValue, openVault } from './lib/vault.mjs';

// Markup elements inside the page's content that the C++ side did not build: a <script>, <img onerror>,
// or an element named as the texts below are.
async function smuggled(app) {
  return app.page.evaluate(() => document.querySelectorAll('script:not([src]), [onerror], marquee').length);
}

e2eTest('about and sample pages render; texts stay text', async (h) => {
  const { app } = await openVault(h, { count: 1 });

  await openFromDrawer(app, 'nav-about');
  await app.find('about-page');
  assert.match(await app.text('page-title'), /About/);
  assert.match(await app.text('page-explanation'), /paired phone/);
  await app.screenshot('about');

  const samples = [
    { address: 'demo', page: 'demo-page', shot: 'demo' },
    { address: 'counter', page: 'index-page', shot: 'counter' },
    { address: 'sent', page: 'sentbox-page', shot: 'sentbox' },
    { address: 'new-message', page: 'new-message-page', shot: 'new-message' },
  ];
  for (const sample of samples) {
    await openByAddress(app, sample.address, sample.page);
    await app.screenshot(sample.shot);
  }
  // The empty pages draw nothing.
  assert.equal(await app.page.$eval('[data-testid="new-message-page"]', (n) => n.innerText.trim()), '');

  // The counter counts through C++.
  await openByAddress(app, 'counter', 'index-page');
  await app.click('index-button');
  await app.page.waitForFunction(() => document.querySelector('[data-testid="index-text"]')?.innerText
    .includes('Clicks: 1'), { timeout: 5000, polling: 50 });
  assert.equal((await app.text('index-button')).toLowerCase(), 'click again');

  // The demo's dropdown changes its caption; its drop area starts with both buttons off.
  await openByAddress(app, 'demo', 'demo-page');
  await app.click('dropdown-menu');
  await settle(app, 'dropdown-entry-2');
  await app.click('dropdown-entry-2');
  await app.page.waitForFunction(() => document.querySelector('[data-testid="dropdown-caption"]')?.innerText
    .toLowerCase() === 'restore', { timeout: 5000, polling: 50 });
  assert.equal(await app.page.$eval('[data-testid="upload-button"]', (n) => n.disabled), true);
  assert.equal(await app.page.$eval('[data-testid="upload-clear"]', (n) => n.disabled), true);
  await app.screenshot('demo-dropdown');

  // Picked files reach the drop area with their bytes, counted there. A file of exactly the cap arrives whole,
  // one byte more is reported too large instead of arriving cut.
  const cap = 1024000;
  const contents = [['a <b>note<b>.txt', 'demo'], ['b.txt', 'bytes arrive'], ['at-cap.bin', 'x'.repeat(cap)],
    ['over-cap.bin', 'x'.repeat(cap + 1)]];
  const files = contents.map(([name]) => path.join(h.resultsDir, name));
  await fs.mkdir(h.resultsDir, { recursive: true });
  for (const [index, [, content]] of contents.entries()) await fs.writeFile(files[index], content);
  const input = await app.page.$('[data-testid="upload-input"] input[type="file"]');
  assert.equal(await input.evaluate((n) => n.closest('[data-max-bytes]')?.getAttribute('data-max-bytes')),
    String(cap));
  await input.uploadFile(...files);
  await app.find('upload-file-3');
  assert.deepEqual(await app.page.$$eval('[data-testid^="upload-file-"]', (chips) => chips.map((c) => c.innerText.trim())),
    ['a <b>note<b>.txt (4 bytes)', 'b.txt (12 bytes)', `at-cap.bin (${cap} bytes)`, 'over-cap.bin (too large)']);
  assert.equal(await app.page.$eval('[data-testid="upload-button"]', (n) => n.disabled), false);
  await app.page.$eval('[data-testid="upload-demo"]', (n) => n.scrollIntoView());
  await app.screenshot('demo-files');
  await app.click('upload-clear');
  await app.page.waitForSelector('[data-testid="upload-file-0"]', { hidden: true, timeout: 5000 });
  assert.equal(await app.page.$eval('[data-testid="upload-clear"]', (n) => n.disabled), true);

  // A typed path with tags stays text in a field of a data page.
  const typed = '<img src=x onerror="document.title=1"><b>bold</b>';
  await openFromMenu(app, 'menu-export');
  await app.type('export-file', typed);
  assert.equal(await fieldValue(app, 'export-file'), typed);
  assert.equal(await smuggled(app), 0);
  assert.notEqual(await app.page.title(), '1');
  await app.close();
}, { timeoutMs: 180000 });
