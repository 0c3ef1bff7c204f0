// A second start on a data folder that a running window holds says so on its start-up page and writes
// nothing, not even its window state when it closes.
import assert from 'node:assert/strict';

import { e2eTest } from './lib/harness.mjs';

e2eTest('a second instance on the same data folder says so and writes nothing', async (h) => {
  const { home } = await h.homeWithRelay({ confirmed: true });
  const phone = await h.phone({ approveAll: true });
  const first = await h.app({ home });
  await phone.readQr(await first.readQr());
  const { pairingCode } = await phone.nextRequest();
  await first.type('pairing-code', pairingCode);
  await first.click('qr-continue');
  await first.find('main-page', { timeoutMs: 30000 });

  const before = await home.snapshot();
  const second = await h.app({ home });
  await second.find('message-box', { timeoutMs: 30000 });
  const error = await second.text('message-box-text');
  assert.match(error, /another|in use|already|held|locked/i, `the error says the folder is in use: ${error}`);
  assert.ok(error.includes(home.dataDir) || /data folder/i.test(error), `the error names the folder: ${error}`);
  await second.screenshot('second-instance');
  assert.equal(await second.exists('qr-dialog'), false);
  const ended = await second.close();
  assert.equal(ended.code, 0);
  assert.deepEqual(await home.snapshot(), before);

  // The first window is unaffected.
  assert.equal(await first.text('record-count'), '0 items');
  await first.close();
}, { timeoutMs: 150000 });
