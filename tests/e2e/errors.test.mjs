// Each failure of the start-up shows a clear error that names what failed; the window stays usable and
// nothing on disk changes.
import assert from 'node:assert/strict';
import fs from 'node:fs/promises';

import { e2eTest } from './lib/harness.mjs';

// The data folder's lock file is the running process's own, not a change of the user's data.
function withoutLock(snapshot) {
  return Object.fromEntries(Object.entries(snapshot).filter(([name]) => !name.endsWith('.tavri.lock')));
}

async function confirmedHome(h, settings) {
  const home = await h.home();
  await home.writeSettings({ confirmed: true, dataPath: home.dataDir, ...settings });
  await fs.mkdir(home.dataDir, { recursive: true });
  return home;
}

e2eTest('a relay that cannot be reached: the error names the relay, nothing is written', async (h) => {
  // The built-in relay address; nothing listens there on this machine.
  const home = await confirmedHome(h, { relayUrl: 'https://localhost/' });
  const before = await home.snapshot();
  const app = await h.app({ home });
  await app.find('message-box', { timeoutMs: 30000 });
  const message = await app.text('message-box-text');
  assert.match(message, /relay|localhost|connect/i, `the error names the relay: ${message}`);
  await app.screenshot('relay-unreachable');
  assert.deepEqual(withoutLock(await home.snapshot()), before);
  // The box's only button has the focus: Enter closes it.
  await app.page.waitForFunction(() => document.activeElement?.dataset.testid === 'message-box-yes',
    { timeout: 5000 });
  await app.press('Enter');
  await app.page.waitForFunction(() => !document.querySelector('[data-testid="message-box"]'), { timeout: 5000 });
  await app.find('main-page');
  await app.click('drawer-toggle');
  await app.find('nav-settings');
  await app.kill();
});

e2eTest('a settings file that cannot be read: the error box says so and the file is left as it is',
  async (h) => {
    const home = await h.home();
    await home.writeSettingsText('{"TunnelServerUri": "http://127.0.0.1:9/", broken');
    const before = await home.snapshot();
    const app = await h.app({ home });
    await app.find('message-box', { timeoutMs: 30000 });
    const error = await app.text('message-box-text');
    assert.match(error, /settings file/i);
    assert.ok(error.includes(home.settingsFile), `the error names the file: ${error}`);
    await app.screenshot('settings-unreadable');
    assert.equal(await app.exists('settings-confirmation-page'), false);
    await app.close();
    assert.deepEqual(await home.snapshot(), before);
    assert.equal(await fs.readFile(home.settingsFile, 'utf8'), '{"TunnelServerUri": "http://127.0.0.1:9/", broken');
  });

e2eTest('a refused approval: the error says the phone refused, the main page stays usable', async (h) => {
  const relay = await h.relay();
  const home = await confirmedHome(h, { relayUrl: relay.url });
  const phone = await h.phone();
  const app = await h.app({ home });
  await phone.readQr(await app.readQr());
  const { pairingCode } = await phone.nextRequest();
  await app.type('pairing-code', pairingCode);
  const before = await home.snapshot();
  await app.click('qr-continue');
  const request = await phone.nextRequest();
  await phone.answer(request.approval, false);
  await app.find('message-box', { timeoutMs: 30000 });
  const message = await app.text('message-box-text');
  assert.match(message, /phone/i, `the error names the phone: ${message}`);
  await app.screenshot('refused');
  // The pairing itself stored the phone's key; the refused request wrote nothing into the vault.
  const after = withoutLock(await home.snapshot());
  const vaultFiles = (snapshot) => Object.keys(snapshot).filter((name) => /\.(tavr|tavrikey)$/.test(name));
  assert.deepEqual(vaultFiles(after), vaultFiles(before));
  await app.click('message-box-yes');
  await app.find('main-page');
  assert.equal(await app.text('record-count'), '0 items');
  await app.click('drawer-toggle');
  await new Promise((resolve) => setTimeout(resolve, 500));
  await app.click('nav-settings');
  await app.find('settings-page');
  await app.close();
});
