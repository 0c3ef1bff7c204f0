// The file that names the phone key used last, damaged between two runs: the next start offers pairing again
// instead of failing, the phone's key file stays as it was, and the box that follows names the damaged file,
// not the vault's folder key file.
import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import path from 'node:path';

import { e2eTest } from './lib/harness.mjs';

// The phone reads the QR code; a pairing code asked for shows the code prompt, which is saved as `shot`.
async function pairAndApprove(app, phone, shot) {
  assert.equal(await phone.readQr(await app.readQr()), 'keyop');
  const { pairingCode } = await phone.nextRequest();
  assert.ok(pairingCode, 'the phone is asked to pair');
  await app.find('pairing-code');
  if (shot) await app.screenshot(shot);
  await app.type('pairing-code', pairingCode);
  await app.click('qr-continue');
  await phone.answer((await phone.nextRequest()).approval, true);
}

e2eTest('a key-id file that is a folder: pairing is offered again and the box names that file', async (h) => {
  const relay = await h.relay();
  const { home } = await h.homeWithRelay({ confirmed: true, relay });
  const phoneState = path.join(h.resultsDir, 'phone-state');
  const phone = await h.phone({ stateDir: phoneState });
  await fs.mkdir(home.dataDir, { recursive: true });

  let app = await h.app({ home });
  await pairAndApprove(app, phone);
  await app.find('main-page', { timeoutMs: 30000 });
  await app.close();

  const pointer = path.join(home.dataDir, 'most-recent-phone-key-id');
  const keyFiles = (await fs.readdir(home.dataDir)).filter((name) => name.startsWith('phone-key-'));
  assert.equal(keyFiles.length, 1);
  const keyBefore = await fs.readFile(path.join(home.dataDir, keyFiles[0]), 'utf8');
  await fs.rm(pointer);
  await fs.mkdir(pointer);

  app = await h.app({ home });
  await pairAndApprove(app, phone, 'pairing-offered-again');
  await app.find('message-box', { timeoutMs: 30000 });
  const message = await app.text('message-box-text');
  assert.ok(message.includes(pointer), `the box names the damaged file: ${message}`);
  assert.ok(!message.includes('folder.tavrikey'), `the box does not blame the folder key file: ${message}`);
  // The box fades in; the picture shows it settled.
  await app.page.waitForFunction(() => document.getAnimations()
    .every((animation) => animation.effect?.getTiming().iterations === Infinity), { timeout: 5000 });
  await app.screenshot('damaged-key-id-file-reported');
  await app.click('message-box-yes');
  await app.find('main-page');
  assert.equal(await fs.readFile(path.join(home.dataDir, keyFiles[0]), 'utf8'), keyBefore);
  assert.ok((await fs.stat(pointer)).isFile(), 'the new pairing wrote the key id again');
  await app.close();
});
