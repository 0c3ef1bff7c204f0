// A newcomer's first run on an empty home: confirm the settings, let the phone read the QR code, type its
// pairing code, approve on the phone, and reach the main page with the empty vault. A second start uses the
// paired phone without pairing again.
import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import path from 'node:path';

import { e2eTest } from './lib/harness.mjs';

e2eTest('first run: confirm settings, pair through the QR dialog, main page; a second start does not pair',
  async (h) => {
    const home = await h.home();
    const relay = await h.relay();
    const phoneState = path.join(h.resultsDir, 'phone-state');
    let phone = await h.phone({ stateDir: phoneState });

    let app = await h.app({ home });
    await app.find('settings-confirmation-page');
    // The window's colour wherever the page does not draw, from before the page is drawn.
    assert.equal(await app.page.evaluate(() => getComputedStyle(document.documentElement).backgroundColor),
      'rgb(81, 43, 223)');
    await app.screenshot('settings-confirmation');
    // Nothing is written before the user saves.
    await assert.rejects(fs.access(home.appDir));
    await app.type('settings-relay', relay.url);
    await app.click('settings-confirm');

    const qr = await app.readQr();
    assert.equal(await phone.readQr(qr), 'keyop');
    await app.screenshot('qr-dialog');
    const settings = await home.readSettings();
    assert.equal(settings.IsConfirmed, true);
    assert.equal(settings.TunnelServerUri, relay.url);
    assert.equal(settings.DataPath, home.dataDir);
    assert.ok((await fs.stat(home.dataDir)).isDirectory());

    const { pairingCode } = await phone.nextRequest();
    await app.find('pairing-code');
    // Typed as a user might: capitals and spaces around it; the dialog trims and lower-cases.
    await app.type('pairing-code', `  ${pairingCode.toUpperCase()} `);
    await app.screenshot('pairing-code');
    await app.click('qr-continue');
    await app.find('qr-wait-view');
    await app.screenshot('waiting-for-phone');
    const request = await phone.nextRequest();
    assert.ok(request.approval, 'the phone is asked to approve the folder key');
    await phone.answer(request.approval, true);

    await app.find('main-page', { timeoutMs: 30000 });
    await app.waitForNoText('Scan with');
    assert.equal(await app.text('record-count'), '0 items');
    assert.match(await app.text('folder-path'), /Data$/);
    await app.screenshot('main-page');
    await app.close();
    const state = JSON.parse(await fs.readFile(home.stateFile, 'utf8'));
    assert.deepEqual(Object.keys(state), ['ListWidth', 'SortOrder', 'SearchKeywords']);

    // Second start: the phone key is known, so the phone is only asked to approve.
    await phone.stop();
    phone = await h.phone({ stateDir: phoneState });
    app = await h.app({ home });
    assert.equal(await phone.readQr(await app.readQr()), 'keyop');
    const second = await phone.nextRequest();
    assert.ok(second.approval, `a known phone is not paired again, got ${JSON.stringify(second)}`);
    assert.equal(await app.exists('pairing-code'), false);
    await phone.answer(second.approval, true);
    await app.find('main-page', { timeoutMs: 30000 });
    await app.close();
  }, { timeoutMs: 180000 });
