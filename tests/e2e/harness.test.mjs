// The harness's own test: the relay double, the phone simulator and the desktop's real approval session
// (in the desktop double) pair, approve, refuse and keep the phone across restarts, each as its own process,
// with the QR code read from an image by zbarimg as the app tests read it from the window.
import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import path from 'node:path';

import { e2eTest, readQrCodes, startDesktop } from './lib/harness.mjs';
import { startRelay } from './lib/relay.mjs';

// One key operation from the desktop's side, with the phone reading the QR code from its image and the user
// typing the phone's code when the desktop asks for it.
async function keyOperation(h, { relay, phone, keysDir, unwrap, approve = true, code }) {
  const qrPng = path.join(h.resultsDir, 'qr.png');
  const desktop = startDesktop({ relayUrl: relay.url, keysDir, unwrap, qrPng });
  h.processes.push(desktop.process);
  const [, pngPath] = await desktop.process.waitForLine(/^QR-PNG (.+)$/);
  const shown = await desktop.waitForQr();
  const [scanned] = await readQrCodes(pngPath);
  assert.equal(scanned, shown, 'zbarimg reads the code as drawn');
  assert.equal(await phone.readQr(scanned), 'keyop');

  let request = await phone.nextRequest();
  const paired = 'pairingCode' in request;
  if (paired) {
    await desktop.waitForCodePrompt();
    desktop.typeCode(code ?? ` ${request.pairingCode.toUpperCase()} `);
    // A wrong code ends the request on the desktop; the phone is never asked.
    if (code) return { paired, ...(await desktop.result()) };
    request = await phone.nextRequest();
  }
  await phone.answer(request.approval, approve);
  return { paired, ...(await desktop.result()) };
}

e2eTest('a new phone pairs once, and a restarted desktop and phone do not pair again', async (h) => {
  const relay = await h.relay();
  const stateDir = path.join(h.resultsDir, 'phone-state');
  const keysDir = path.join(h.resultsDir, 'desktop-keys');
  let phone = await h.phone({ stateDir });

  const made = await keyOperation(h, { relay, phone, keysDir });
  assert.deepEqual([made.ok, made.paired], [true, true], made.detail);

  // Both ends restart; the data key made before must still unwrap, without a new pairing.
  await phone.stop();
  phone = await h.phone({ stateDir });
  const unwrapped = await keyOperation(h, { relay, phone, keysDir, unwrap: made.detail });
  assert.deepEqual([unwrapped.ok, unwrapped.paired], [true, false], unwrapped.detail);
});

e2eTest('a refused approval and a wrong pairing code fail the desktop request', async (h) => {
  const relay = await h.relay();
  const keysDir = path.join(h.resultsDir, 'desktop-keys');
  const phone = await h.phone();

  const wrongCode = await keyOperation(h, { relay, phone, keysDir, code: 'wrong' });
  assert.equal(wrongCode.ok, false);
  assert.match(wrongCode.detail, /code/i);

  const made = await keyOperation(h, { relay, phone, keysDir });
  assert.equal(made.ok, true, made.detail);
  const refused = await keyOperation(h, { relay, phone, keysDir, unwrap: made.detail, approve: false });
  assert.deepEqual([refused.ok, refused.paired], [false, false]);
  assert.match(refused.detail, /declined on the phone/);
});

e2eTest('the phone rejects a text that is no QR command, and approves all with --yes', async (h) => {
  const relay = await h.relay();
  const phone = await h.phone({ approveAll: true });
  await assert.rejects(phone.readQr('ver=2&cmd=keyop'), /could not use the QR code/);

  const desktop = startDesktop({ relayUrl: relay.url, keysDir: path.join(h.resultsDir, 'keys') });
  h.processes.push(desktop.process);
  await phone.readQr(await desktop.waitForQr());
  await desktop.waitForCodePrompt();
  desktop.typeCode(await phone.waitForPairingCode());
  await phone.waitForLine(/^APPROVED #1 .*all are approved/);
  assert.equal((await desktop.result()).ok, true);
});

e2eTest('a phone whose state folder lost one of its files refuses to start', async (h) => {
  const stateDir = path.join(h.resultsDir, 'phone-state');
  const phone = await h.phone({ stateDir });
  await phone.stop();
  await fs.rm(path.join(stateDir, 'key-encryption-key.b64'));
  await assert.rejects(h.phone({ stateDir }), /incomplete; remove the folder/);
});

e2eTest('the relay double ends when its input closes and on SIGTERM', async () => {
  for (const stop of [(relay) => relay.process.stdin.end(), (relay) => relay.process.kill('SIGTERM')]) {
    const relay = await startRelay();
    const status = await fetch(new URL('status', relay.url)).then((r) => r.status).catch((e) => e.message);
    assert.equal(typeof status, 'number', `the relay answers HTTP: ${status}`);
    stop(relay);
    assert.equal(await relay.waitForExit(5000), true);
    assert.equal(relay.exitCode, 0);
  }
});
