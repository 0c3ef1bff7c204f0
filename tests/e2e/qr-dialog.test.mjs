// The QR dialog can be left only through its Cancel (or by the session when the phone has answered): Escape
// and a click beside it change nothing, and Cancel ends the wait at once with an error box.
import assert from 'node:assert/strict';

import { e2eTest } from './lib/harness.mjs';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function tryToDismiss(app) {
  await app.press('Escape');
  await app.page.mouse.click(8, 780);
  await sleep(600);
  assert.ok(await app.page.$('[data-testid="qr-dialog"]'), 'the QR dialog is still open');
}

for (const where of ['QR view', 'pairing-code view']) {
  e2eTest(`the QR dialog ignores Escape and outside clicks; Cancel in the ${where} ends the wait at once`,
    async (h) => {
      const { home } = await h.homeWithRelay({ confirmed: true });
      const phone = await h.phone();
      const app = await h.app({ home });
      const qr = await app.readQr();
      // One busy indicator: the pop-over's; the start-up page behind the dialog has no spinner of its own.
      assert.equal(await app.page.$$eval('[data-testid="init-page"] .v-progress-circular', (n) => n.length), 0);
      assert.equal(await app.page.$$eval('.tavri-popover .v-progress-circular', (n) => n.length), 1);
      await tryToDismiss(app);
      if (where === 'pairing-code view') {
        await phone.readQr(qr);
        await phone.nextRequest();
        await app.find('pairing-code');
        await tryToDismiss(app);
        await app.find('pairing-code');
      }
      await app.screenshot(`before-cancel-${where}`);
      const cancelled = Date.now();
      await app.click('qr-cancel');
      await app.find('message-box', { timeoutMs: 5000 });
      const waited = Date.now() - cancelled;
      assert.ok(waited < 3000, `the error box came ${waited} ms after Cancel`);
      assert.equal(await app.exists('qr-dialog'), false);
      const message = await app.text('message-box-text');
      assert.match(message, /folder/i, `the error names what failed: ${message}`);
      // The user's own cancel, said plainly: not a failed request to the relay.
      assert.match(message, /^You cancelled the request/, message);
      assert.doesNotMatch(message, /http|explanation/, message);
      assert.equal(await app.text('message-box-title'), 'Request cancelled');
      await app.screenshot(`after-cancel-${where}`);
      await app.click('message-box-yes');
      // The application stays usable: the main page with its menu.
      await app.find('main-page');
      await app.click('drawer-toggle');
      await app.find('nav-settings');
      await app.close();
    });
}
