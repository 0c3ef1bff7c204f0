// A picked file up to an attachment's cap of 1,024,000 bytes reaches the application whole, however many
// files come with it; one byte more is refused by the file's name. The application counts the bytes that
// reached it and holds them against the file's size.
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs/promises';
import path from 'node:path';

import { eventsSentInPieces, installForger } from './lib/forge.mjs';
import { e2eTest } from './lib/harness.mjs';
import { openByAddress } from './lib/routes.mjs';
import { openVault } from './lib/vault.mjs';

const cap = 1_024_000;

// Sends an event to the handler in pieces, as the page's renderer does, past the renderer; whether the
// application took it.
function sendInPieces(page, handlerId, text) {
  return page.evaluate(async (id, whole) => {
    const pieceLength = 1 << 19;
    const transfer = 1e6;
    let accepted = false;
    for (let offset = 0; offset < whole.length; offset += pieceLength) {
      const piece = whole.slice(offset, offset + pieceLength);
      accepted = await window.forger.invoke('dispatchPiece', [id, transfer, offset, whole.length, piece]);
      if (!accepted) break;
    }
    return accepted;
  }, handlerId, text);
}

e2eTest('a 1,000,000-byte picked file arrives whole and a 1,024,001-byte one is refused by name', async (h) => {
  const { app } = await openVault(h, { count: 1 });
  await openByAddress(app, 'demo', 'demo-page');
  await app.find('upload-area');
  await installForger(app.page);

  const whole = crypto.randomBytes(1_000_000);
  const contents = [['whole.bin', whole], ['small.txt', Buffer.from('small')],
    ['one-too-many.bin', crypto.randomBytes(cap + 1)]];
  await fs.mkdir(h.resultsDir, { recursive: true });
  const files = [];
  for (const [name, bytes] of contents) {
    files.push(path.join(h.resultsDir, name));
    await fs.writeFile(files.at(-1), bytes);
  }
  const input = await app.page.$('[data-testid="upload-input"] input[type="file"]');
  assert.equal(await input.evaluate((n) => n.closest('[data-max-bytes]')?.getAttribute('data-max-bytes')),
    String(cap));
  await input.uploadFile(...files);
  await app.find('upload-file-2', { timeoutMs: 30000 });
  assert.deepEqual(await app.page.$$eval('[data-testid^="upload-file-"]', (chips) => chips.map((c) => c.innerText.trim())),
    ['whole.bin (1000000 bytes)', 'small.txt (5 bytes)', 'one-too-many.bin (too large)']);

  // The page sent the file's bytes exactly, in pieces.
  const [event] = await eventsSentInPieces(app.page);
  assert.ok(event, 'the files travelled in pieces');
  const sent = JSON.parse(event.text);
  assert.equal(sent.length, 3);
  assert.equal(sent[0].name, 'whole.bin');
  assert.ok(Buffer.from(sent[0].content, 'base64').equals(whole), 'the page sent the file unchanged');
  assert.deepEqual(sent[2], { name: 'one-too-many.bin', size: cap + 1, tooLarge: true });

  // The application's "1000000 bytes" is its own count of what it received, held against the file's size:
  // the same event with the file's last three bytes cut off on the way is refused for that file.
  const cut = [{ ...sent[0], content: whole.subarray(0, whole.length - 3).toString('base64') }];
  assert.equal(await sendInPieces(app.page, event.handlerId, JSON.stringify(cut)), true);
  await app.find('upload-file-3', { timeoutMs: 30000 });
  assert.equal(await app.text('upload-file-3'), 'whole.bin (not readable)');
  await app.page.$eval('[data-testid="upload-area"]', (n) => n.scrollIntoView());
  await app.screenshot('picked-files');
});
