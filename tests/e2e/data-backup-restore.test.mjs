// Backup and restore pages against real folders: the rows that the settings give, a backup into two folders
// with one report, a missing folder reported while the other succeeds, the restore's one-row rule, refusals
// that leave the data folder in place (a source that is the data folder, a folder without vault files), and
// a restore that reloads the vault with one approval. Both copy a large folder while the busy pop-over shows
// and the window keeps answering.
import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import path from 'node:path';

import { assertBusyShown, boxShot, closeDrawer, openFromDrawer, takeBox, watchBusy } from './lib/datapages.mjs';
import { e2eTest } from './lib/harness.mjs';
import { answerQr, openVault, rowNames, seedVault, vaultFiles } from './lib/vault.mjs';

const oldItems = [
  { name: 'Alpha', username: 'alice', type: 'Login', notes: 'kept', password: 'alpha-pw' },
  { name: 'Bravo', username: 'bob', type: 'Login', notes: 'kept', password: 'bravo-pw' },
];
const newItems = [{ name: 'Charlie', username: 'carol', type: 'Login', notes: 'later', password: 'c-pw' }];

// Enough data that copying it takes a noticeable while.
async function addBulk(folder, { files = 300, size = 1 << 20 } = {}) {
  const bulk = path.join(folder, 'bulk');
  await fs.mkdir(bulk, { recursive: true });
  const block = Buffer.alloc(size, 7);
  for (let i = 0; i < files; ++i) await fs.writeFile(path.join(bulk, `part-${i}.bin`), block);
}

async function copyFolder(from, to) {
  await fs.cp(from, to, { recursive: true });
}

async function marks(app, table) {
  return app.page.$$eval(`[data-testid="${table}"] tbody tr`, (rows) =>
    rows.map((row) => row.querySelector('input[type="checkbox"]')?.checked ?? false));
}

async function folders(app, table) {
  return app.page.$$eval(`[data-testid="${table}"] tbody tr`, (rows) =>
    rows.map((row) => row.querySelectorAll('td')[1].innerText.trim()));
}

async function clickRowOf(app, table, folder) {
  const index = (await folders(app, table)).indexOf(folder);
  assert.ok(index >= 0, `no row for ${folder}`);
  await app.click(`${table}-row-${index}`);
  await app.page.waitForFunction((t, i) => document.querySelector(`[data-testid="${t}-check-${i}"] input`)?.checked,
    { timeout: 5000, polling: 50 }, table, index);
}

async function subfolders(folder) {
  const entries = await fs.readdir(folder, { withFileTypes: true });
  return entries.filter((e) => e.isDirectory()).map((e) => e.name).sort();
}

e2eTest('backup to two folders, a missing one reported; restore one backup with one approval', async (h) => {
  const home = await h.home();
  const relay = await h.relay();
  const phoneState = path.join(h.resultsDir, 'phone-state');
  const one = path.join(home.dir, 'backups-one');
  const two = path.join(home.dir, '<b>two<b>');
  const missing = path.join(home.dir, 'missing');
  await fs.mkdir(one);
  await fs.mkdir(two);
  await home.writeSettings({
    relayUrl: relay.url, confirmed: true, dataPath: home.dataDir,
    backupFolders: [one, two, missing, home.appDir].join(';'), selectedBackupFolders: [one, two].join(';'),
  });
  // A backup of two items made earlier, then a third item.
  await seedVault({ home, phoneState, items: oldItems, resultsDir: h.resultsDir });
  await addBulk(home.dataDir);
  const oldBackup = path.join(one, '2000-01-01_00-00-00');
  await copyFolder(home.dataDir, oldBackup);
  await seedVault({ home, phoneState, items: newItems, resultsDir: h.resultsDir });
  // Not a backup: a folder without vault files.
  const notBackup = path.join(one, 'notes');
  await fs.mkdir(notBackup);
  await fs.writeFile(path.join(notBackup, 'readme.txt'), 'not a vault');

  const { app, phone } = await openVault(h, { home, relay, phoneState, seed: false });
  assert.deepEqual((await rowNames(app)).sort(), ['Alpha', 'Bravo', 'Charlie']);

  await openFromDrawer(app, 'nav-backup');
  await app.find('backup-page');
  assert.deepEqual(await folders(app, 'backup-table'), [one, two, missing, home.appDir]);
  assert.deepEqual(await marks(app, 'backup-table'), [true, true, false, false]);
  assert.match(await app.text('backup-settings-file'), /settings\.json"$/);
  await app.screenshot('backup-page');

  await watchBusy(app, { probe: 'drawer-toggle' });
  await app.click('backup-action');
  await app.find('busy-message', { timeoutMs: 5000 });
  await app.screenshot('backup-busy');
  const busy = await assertBusyShown(app, { probe: true });
  await boxShot(app, 'backup-report');
  const done = await takeBox(app);
  assert.equal(done.title, 'Backup complete');
  const successes = await app.page.$$eval('[data-testid="backup-report-success"]', (n) => n.length).catch(() => 0);
  assert.equal(successes, 0, 'the box is closed');
  assert.match(done.text, new RegExp(`Done: Backed up to "${one.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}/`));
  assert.ok(done.text.includes(`Done: Backed up to "${two}/`), done.text);
  await closeDrawer(app);
  const [stamp] = (await subfolders(two));
  assert.match(stamp, /^\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d$/);
  assert.deepEqual(await fs.readdir(path.join(two, stamp)).then((n) => n.sort()),
    await fs.readdir(home.dataDir).then((n) => n.sort()));

  // The second folder left out, the missing one chosen: one success, one failure.
  await new Promise((r) => setTimeout(r, 1100));
  await app.click('backup-table-row-1');
  await app.click('backup-table-row-2');
  await app.page.waitForFunction(() => document.querySelector('[data-testid="backup-table-check-2"] input')?.checked,
    { timeout: 5000, polling: 50 });
  assert.deepEqual(await marks(app, 'backup-table'), [true, false, true, false]);
  await app.click('backup-action');
  await boxShot(app, 'backup-partly-failed');
  const partly = await takeBox(app);
  assert.equal(partly.title, 'Backup partly failed');
  assert.match(partly.text, /Done: Backed up to/);
  assert.ok(partly.text.includes(`Failed: The backup folder "${missing}" does not exist.`), partly.text);
  assert.equal((await subfolders(one)).length, 4, 'the old backup, the notes and two new backups');
  assert.equal((await subfolders(two)).length, 1);

  // Another visit starts again from the settings' choice.
  await openFromDrawer(app, 'nav-about');
  await app.find('about-page');
  await openFromDrawer(app, 'nav-backup');
  await app.find('backup-page');
  assert.deepEqual(await marks(app, 'backup-table'), [true, true, false, false]);

  await openFromDrawer(app, 'nav-restore');
  await app.find('restore-page');
  const listed = await folders(app, 'restore-table');
  assert.ok(listed.includes(oldBackup) && listed.includes(notBackup) && listed.includes(home.dataDir), listed);
  assert.deepEqual(await marks(app, 'restore-table'), listed.map(() => false));
  await app.screenshot('restore-page');
  const before = await vaultFiles(home);

  await app.click('restore-action');
  assert.match((await takeBox(app)).text, /Choose the backup to restore/);

  const refusals = [
    { folder: home.dataDir, expect: /Cannot restore from a folder that is the data folder, holds it or lies inside it/ },
    { folder: notBackup, expect: /There are no vault files to restore in/ },
  ];
  for (const refusal of refusals) {
    await clickRowOf(app, 'restore-table', refusal.folder);
    assert.equal((await marks(app, 'restore-table')).filter(Boolean).length, 1, 'one row chosen');
    await app.click('restore-action');
    const box = await takeBox(app);
    assert.match(box.text, /^Nothing was restored\./);
    assert.match(box.text, refusal.expect);
    assert.ok(box.text.includes(refusal.folder), box.text);
    assert.deepEqual(await vaultFiles(home), before, `${refusal.folder}: the data folder stays`);
  }

  await clickRowOf(app, 'restore-table', oldBackup);
  await watchBusy(app, { probe: 'drawer-toggle' });
  await app.click('restore-action');
  const restoring = await assertBusyShown(app, { probe: true });
  console.log(`busy: backup ${Math.round(busy.hidden - busy.shown)} ms, restore ${Math.round(restoring.hidden - restoring.shown)} ms`);
  const restored = await takeBox(app);
  assert.equal(restored.title, 'Done');
  await answerQr(app, phone);
  await closeDrawer(app);
  await app.find('main-page', { timeoutMs: 30000 });
  await app.page.waitForFunction(() => document.querySelectorAll('[data-testid="item-row"]').length === 2,
    { timeout: 15000, polling: 100 });
  assert.deepEqual((await rowNames(app)).sort(), ['Alpha', 'Bravo']);
  await app.screenshot('restored');
  await app.close();
}, { timeoutMs: 300000 });
