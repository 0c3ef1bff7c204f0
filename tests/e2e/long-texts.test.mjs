// Long texts are never lost: a 1.5 MB note and a 1.5 MB secret note, in a new item and in an existing one,
// come back exactly after Save and a restart; a text beyond what the window can hand over is refused with a
// message and does not stay on screen as if it had been taken.
import assert from 'node:assert/strict';

import { e2eTest } from './lib/harness.mjs';
import {
  answerDialog, answerQr, clickRow, dialogText, fieldValue, openVault, waitForField,
} from './lib/vault.mjs';

const seedItems = [
  { name: 'Alpha', username: 'alice', type: 'Login', notes: 'first', password: 'alpha-pw', secretNotes: 'a-notes' },
];
const targetLength = 1_500_000;

// Lines with accents and characters outside the basic plane, so that a piece boundary may fall anywhere.
function longText(tag) {
  const lines = [];
  let length = 0;
  for (let line = 0; length < targetLength; line += 1) {
    const text = `${tag} ${String(line).padStart(6, '0')} \u00e4\u00f6\u00fc \u2713 \ud83d\ude00 "quoted" \\ back\n`;
    lines.push(text);
    length += text.length;
  }
  return lines.join('');
}

// Puts the text into the field at once, as a paste does.
async function paste(app, testId, text) {
  await app.page.$eval(`[data-testid="${testId}"]`, (node, value) => {
    const input = node.matches('input, textarea') ? node : node.querySelector('textarea, input');
    input.value = value;
    input.dispatchEvent(new Event('input', { bubbles: true }));
  }, text);
}

async function assertField(app, testId, expected, what) {
  const value = await fieldValue(app, testId);
  assert.ok(value === expected, `${what}: ${value.length} characters on screen, ${expected.length} expected`);
}

async function waitForMode(app, mode) {
  await app.page.waitForFunction((m) => document.querySelector('[data-testid="details-mode"]')?.innerText === m,
    { timeout: 60000, polling: 100 }, mode);
}

async function select(app, phone, name) {
  await clickRow(app, name);
  await waitForField(app, 'item-name', name, { timeoutMs: 30000 });
  await app.click('secret-show');
  await answerQr(app, phone);
  await app.find('secret-notes', { timeoutMs: 30000 });
}

e2eTest('1.5 MB notes and secret notes come back exactly after Save and a restart', async (h) => {
  const texts = {
    existingNotes: longText('existing notes'),
    existingSecret: longText('existing secret'),
    newNotes: longText('new notes'),
    newSecret: longText('new secret'),
  };
  const { app, phone, home } = await openVault(h, { items: seedItems });

  await select(app, phone, 'Alpha');
  await app.click('item-edit');
  await paste(app, 'item-notes', texts.existingNotes);
  await paste(app, 'secret-notes', texts.existingSecret);
  await app.click('item-save');
  await waitForMode(app, 'Viewing');
  await assertField(app, 'item-notes', texts.existingNotes, 'existing item notes after Save');
  await assertField(app, 'secret-notes', texts.existingSecret, 'existing item secret notes after Save');

  await app.click('item-new');
  await app.type('item-name', 'Long');
  await app.type('secret-password', 'long-pw');
  await paste(app, 'item-notes', texts.newNotes);
  await paste(app, 'secret-notes', texts.newSecret);
  await app.click('item-save');
  await answerQr(app, phone);
  await waitForMode(app, 'Viewing');
  await app.screenshot('long-texts-saved');

  // Beyond the cap: refused with a message, and the field shows again what the application holds.
  await app.click('item-edit');
  await app.page.$eval('[data-testid="item-notes"] textarea', (input) => {
    input.value = 'x'.repeat(33 * 1024 * 1024);
    input.dispatchEvent(new Event('input', { bubbles: true }));
  });
  // The engine lays out the 33 MiB text before the page runs again: 25 to 30 seconds on a test machine.
  assert.match(await dialogText(app, { timeoutMs: 120000 }), /not taken/);
  await app.screenshot('too-long-refused');
  await answerDialog(app);
  await assertField(app, 'item-notes', texts.newNotes, 'the refused text gave way to the held one');
  await app.click('item-cancel');
  await app.close();

  const again = await h.app({ home });
  await answerQr(again, phone);
  // The restarted window draws two items of 3 MB each: slow, so checked by time, not by frame.
  await again.page.waitForFunction(() => document.querySelector('[data-testid="main-screen"]'),
    { timeout: 120000, polling: 500 });
  await select(again, phone, 'Alpha');
  await assertField(again, 'item-notes', texts.existingNotes, 'existing item notes after a restart');
  await assertField(again, 'secret-notes', texts.existingSecret, 'existing item secret notes after a restart');
  await select(again, phone, 'Long');
  await assertField(again, 'item-notes', texts.newNotes, 'new item notes after a restart');
  await assertField(again, 'secret-notes', texts.newSecret, 'new item secret notes after a restart');
  await again.screenshot('long-texts-after-restart');
}, { timeoutMs: 400000 });
