// Closing the window, by its page or by a termination signal, saves the remembered UI state before the
// process ends.
import assert from 'node:assert/strict';
import fs from 'node:fs/promises';

import { e2eTest } from './lib/harness.mjs';

const remembered = { ListWidth: 33.5, SortOrder: 3, SearchKeywords: 'mail' };

for (const how of ['window close', 'SIGTERM']) {
  e2eTest(`closing the window by ${how} saves the UI state before the process ends`, async (h) => {
    const { home } = await h.homeWithRelay({ confirmed: true });
    await fs.mkdir(home.dataDir, { recursive: true });
    await fs.writeFile(home.stateFile, JSON.stringify(remembered));
    const writtenBefore = (await fs.stat(home.stateFile)).mtimeMs;
    const phone = await h.phone({ approveAll: true });
    const app = await h.app({ home });
    await phone.readQr(await app.readQr());
    const { pairingCode } = await phone.nextRequest();
    await app.type('pairing-code', pairingCode);
    await app.click('qr-continue');
    await app.find('main-page', { timeoutMs: 30000 });
    await new Promise((resolve) => setTimeout(resolve, 20));

    let ended;
    if (how === 'SIGTERM') {
      app.process.process.kill('SIGTERM');
      ended = await app.process.exited;
    } else {
      ended = await app.close();
    }
    assert.deepEqual(ended, { code: 0, signal: null });
    assert.ok((await fs.stat(home.stateFile)).mtimeMs > writtenBefore, 'the state file was written again');
    // The opened folder took the remembered keywords and sort order, and gives them back.
    assert.deepEqual(JSON.parse(await fs.readFile(home.stateFile, 'utf8')), remembered);
  });
}

e2eTest('closing the window while the QR dialog waits for the phone ends cleanly and keeps the UI state',
  async (h) => {
    const { home } = await h.homeWithRelay({ confirmed: true });
    await fs.mkdir(home.dataDir, { recursive: true });
    await fs.writeFile(home.stateFile, JSON.stringify(remembered));
    const phone = await h.phone();
    const app = await h.app({ home });
    await phone.readQr(await app.readQr());
    await phone.nextRequest();
    await app.find('pairing-code');
    assert.deepEqual(await app.close(), { code: 0, signal: null });
    // No folder was opened, so the remembered keywords and order are kept rather than a placeholder's.
    assert.deepEqual(JSON.parse(await fs.readFile(home.stateFile, 'utf8')), remembered);
    // The data folder's lock file is the process's own, not vault content.
    const written = (await fs.readdir(home.dataDir)).filter((name) => name !== '.tavri.lock');
    assert.deepEqual(written, [], 'nothing was written into the vault');
  });
