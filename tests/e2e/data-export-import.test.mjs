// Export and import pages: the proposed file and password, a written export file, fresh proposals at every
// visit, the import of that file into the same folder with its two approvals and its counts, secrets that
// still open after a restart, and the failures (closed secrets, wrong password, missing file, refused
// approval) that leave the vault on disk as it was.
import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import path from 'node:path';

import { assertBusyShown, boxShot, closeDrawer, openFromMenu, takeBox, watchBusy } from './lib/datapages.mjs';
import { e2eTest } from './lib/harness.mjs';
import { answerQr, fieldValue, openVault, vaultFiles } from './lib/vault.mjs';

const seedItems = [
  { name: 'Alpha', username: 'alice', type: 'Login', notes: 'first', password: 'alpha-pw', secretNotes: 'a' },
  { name: '<b>Bravo</b>', username: 'bob', type: 'Login', notes: 'second', password: 'bravo-pw' },
];

async function proposal(app) {
  await app.find('export-page');
  return { file: await fieldValue(app, 'export-file'), password: await fieldValue(app, 'export-password') };
}

async function openAllSecrets(app, phone) {
  await openFromMenu(app, 'menu-open-all');
  await answerQr(app, phone);
  const box = await takeBox(app);
  assert.match(box.text, /Every secret of the folder is open/);
}

e2eTest('export proposes a file and a password, writes the file; import reads it back with two approvals',
  async (h) => {
    const { app, phone, home, relay, phoneState } = await openVault(h, { items: seedItems });

    await openFromMenu(app, 'menu-export');
    const first = await proposal(app);
    assert.equal(path.dirname(first.file), home.appDir);
    assert.match(path.basename(first.file), /^Tavri-export-\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d\.tavri-export$/);
    assert.equal(first.password.length, 12);
    await app.screenshot('export-page');

    // Closed secrets: the vault's error, and no file.
    await app.click('export-action');
    const closed = await takeBox(app);
    assert.equal(closed.title, 'Error');
    assert.match(closed.text, /Open the secret of/);
    await assert.rejects(fs.access(first.file));
    await app.click('export-cancel');
    await app.find('main-page');

    // Import refuses while a secret of the folder is closed, before it reads anything or asks the phone.
    const untouched = await vaultFiles(home);
    await openFromMenu(app, 'menu-import');
    await app.type('import-file', first.file);
    await app.type('import-password', first.password);
    await app.click('import-action');
    const notOpen = await takeBox(app);
    assert.equal(notOpen.title, 'Error');
    assert.match(notOpen.text, /Open every secret of the folder before importing/);
    assert.deepEqual(await vaultFiles(home), untouched);
    await app.click('import-cancel');
    await app.find('main-page');

    await openAllSecrets(app, phone);
    await new Promise((r) => setTimeout(r, 1100));
    await openFromMenu(app, 'menu-export');
    const second = await proposal(app);
    assert.notEqual(second.file, first.file, 'a new visit proposes a new file');
    assert.notEqual(second.password, first.password, 'a new visit proposes a new password');

    // The user's own password is the one the box names.
    const password = 'My own <i>pw</i>';
    await app.type('export-password', password);
    // The key derivation runs about a second; meanwhile the window answers a click.
    await watchBusy(app, { probe: 'drawer-toggle' });
    await app.click('export-action');
    await assertBusyShown(app, { probe: true });
    await boxShot(app, 'export-box');
    const exported = await takeBox(app);
    await closeDrawer(app);
    assert.equal(exported.title, 'Information');
    assert.ok(exported.text.trim().endsWith(password), exported.text);
    await app.screenshot('export-done');
    const stat = await fs.stat(second.file);
    assert.ok(stat.isFile() && stat.size > 0);
    // The page stays, with its fields as they were.
    assert.equal(await fieldValue(app, 'export-password'), password);

    await openFromMenu(app, 'menu-import');
    await app.find('import-page');
    assert.equal(await fieldValue(app, 'import-file'), '');
    assert.equal(await fieldValue(app, 'import-password'), '');
    await app.screenshot('import-page');
    const before = await vaultFiles(home);

    const failures = [
      { name: 'wrong password', file: second.file, password: 'wrong', expect: /password is wrong/ },
      { name: 'missing file', file: path.join(home.dir, 'nothing-here.tavri-export'), password, expect: /nothing-here/ },
    ];
    for (const failure of failures) {
      await app.type('import-file', failure.file);
      await app.type('import-password', failure.password);
      await app.click('import-action');
      const box = await takeBox(app);
      assert.equal(box.title, 'Error', failure.name);
      assert.match(box.text, failure.expect, failure.name);
      assert.deepEqual(await vaultFiles(home), before, `${failure.name}: the vault on disk is unchanged`);
    }

    // A refused approval: the vault's error, nothing changed.
    await app.type('import-file', `"${second.file}"`);
    await app.type('import-password', password);
    await watchBusy(app);
    await app.click('import-action');
    await answerQr(app, phone, { approve: false });
    const refused = await takeBox(app);
    assert.equal(refused.title, 'Error');
    assert.deepEqual(await vaultFiles(home), before, 'a refused import leaves the vault on disk as it was');
    await assertBusyShown(app);

    // Approved twice: the counts.
    await app.click('import-action');
    const keyQr = await answerQr(app, phone);
    await answerQr(app, phone, { except: keyQr });
    const imported = await takeBox(app);
    assert.equal(imported.title, 'Information');
    assert.match(imported.text, /2 existing, 0 new, 2 equal, 0 different/);
    assert.notDeepEqual(await vaultFiles(home), before, 'the folder has its new key');
    await app.screenshot('import-done');
    await app.close();
    await phone.stop();

    // After a restart every secret still opens, under the new keys.
    const again = await openVault(h, { home, relay, phoneState, seed: false });
    await openAllSecrets(again.app, again.phone);
    await again.app.close();
  }, { timeoutMs: 300000 });
