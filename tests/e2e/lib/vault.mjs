// A vault for the main-screen tests: a data folder filled by the vault seeder under a phone simulator's keys,
// an app that opens it with that phone's one approval, and the steps of the main screen that the tests share.
import fs from 'node:fs/promises';
import path from 'node:path';

import { buildDir } from './paths.mjs';
import { LineProcess } from './process.mjs';

export const seedBinary = path.join(buildDir, 'testing', 'tavri-vault-seed');

// Fills the home's data folder: `count` generated items ("Item 00001"...) or the given item list.
export async function seedVault({ home, phoneState, count, items, resultsDir }) {
  const args = ['--phone-state', phoneState, '--data', home.dataDir, '--root', home.appDir];
  if (items) {
    await fs.mkdir(resultsDir, { recursive: true });
    const file = path.join(resultsDir, 'seed-items.json');
    await fs.writeFile(file, JSON.stringify(items));
    args.push('--items', file);
  } else {
    args.push('--count', String(count));
  }
  const seeder = new LineProcess('seed', seedBinary, args);
  const [, seeded] = await seeder.waitForLine(/^SEEDED (\d+)$/, { timeoutMs: 300000 });
  await seeder.waitForExit(10000);
  return Number(seeded);
}

// The QR code that the app shows goes to the phone, which approves (or refuses) the one request it carries.
export async function answerQr(app, phone, { approve = true, except } = {}) {
  const qr = await app.readQr({ except });
  await phone.readQr(qr);
  if (approve) await phone.approveNext();
  else await phone.refuseNext();
  return qr;
}

// A home with a seeded vault, the phone that keeps its keys, and the app on its main screen.
export async function openVault(h, { count = 0, items, home, relay, phoneState, seed = true, startedAt } = {}) {
  if (!home) {
    home = await h.home();
    relay = await h.relay();
    await home.writeSettings({ relayUrl: relay.url, confirmed: true, dataPath: home.dataDir });
  }
  phoneState ??= path.join(h.resultsDir, 'phone-state');
  if (seed) await seedVault({ home, phoneState, count, items, resultsDir: h.resultsDir });
  const phone = await h.phone({ stateDir: phoneState });
  const app = await h.app({ home });
  const qr = await answerQr(app, phone);
  await app.find('main-screen');
  return { home, relay, phone, app, phoneState, qr, startedAt };
}

// The texts of the rows that the list draws, in order: [type, name, user name, notes, created] each.
export async function rows(app) {
  return app.page.$$eval('[data-testid="item-row"]', (trs) =>
    trs.map((tr) => [...tr.querySelectorAll('td')].slice(1).map((td) => td.innerText.trim())));
}

export async function rowNames(app) {
  return (await rows(app)).map((r) => r[1]);
}

export async function clickRow(app, name) {
  const handle = await app.page.waitForFunction((n) => [...document.querySelectorAll('[data-testid="item-row"]')]
    .find((tr) => tr.querySelectorAll('td')[2]?.innerText.trim() === n), {}, name);
  await handle.asElement().click();
}

// The value of the input or text area inside the element with that test id.
export async function fieldValue(app, testId) {
  const element = await app.find(testId);
  return element.evaluate((node) => (node.matches('input, textarea') ? node : node.querySelector('input, textarea'))
    ?.value ?? '');
}

export async function waitForField(app, testId, value, { timeoutMs = 15000 } = {}) {
  await app.page.waitForFunction((id, v) => {
    const node = document.querySelector(`[data-testid="${id}"]`);
    const input = node && (node.matches('input, textarea') ? node : node.querySelector('input, textarea'));
    return input && input.value === v;
  }, { timeout: timeoutMs, polling: 50 }, testId, value);
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 350));

// Answers the open message box: its yes (or OK) button, or its no button; waits until it has gone.
export async function answerDialog(app, { yes = true, timeoutMs = 15000 } = {}) {
  const box = await app.find('message-box', { timeoutMs });
  // The box grows into place; a click during that lands beside the button.
  await settle();
  await app.click(yes ? 'message-box-yes' : 'message-box-no');
  // This box goes; another may follow at once.
  await app.page.waitForFunction((node) => !node.isConnected, { timeout: timeoutMs, polling: 50 }, box);
}

// The text of the open message box.
export async function dialogText(app, { timeoutMs = 15000 } = {}) {
  await app.find('message-box', { timeoutMs });
  return app.text('message-box-text');
}

// Every item file of the data folder with its bytes, to tell whether anything on disk changed.
export async function vaultFiles(home) {
  const files = {};
  for (const name of (await fs.readdir(home.dataDir)).sort()) {
    const stat = await fs.stat(path.join(home.dataDir, name));
    if (stat.isFile()) files[name] = (await fs.readFile(path.join(home.dataDir, name))).toString('base64');
    else files[name] = 'dir';
  }
  return files;
}
