// The process keeps its secrets to itself: no bridge message in the logs with every debug category on, no
// core dump and no dumpable memory, and no debugger port from the web engine's own switches unless the test
// variable asks for one.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs/promises';
import path from 'node:path';
import { promisify } from 'node:util';

import { appEnv, freePort } from './lib/app.mjs';
import { e2eTest } from './lib/harness.mjs';
import { appBinary } from './lib/paths.mjs';
import { LineProcess } from './lib/process.mjs';
import { answerQr, clickRow, seedVault, waitForField } from './lib/vault.mjs';

const run = promisify(execFile);
const seedItems = [
  { name: 'Alpha', username: 'alice', type: 'Login', notes: 'first', password: 'pw-in-no-log-4711',
    secretNotes: 'notes-in-no-log-0815' },
];

// A command as a process without capabilities runs it: as root, one whose capabilities are all dropped, since
// root's would let it read any process; otherwise as it is.
const isRoot = process.getuid() === 0;
function withoutCapabilities(command) {
  return isRoot ? ['setpriv', '--bounding-set=-all', '--inh-caps=-all', ...command] : command;
}

// Whether another process of the same user and without capabilities may read the process's environment: it
// may for a dumpable process and not for one that made itself undumpable.
async function readableBySameUser(pid) {
  const [command, ...args] = withoutCapabilities(['cat', `/proc/${pid}/environ`]);
  try {
    await run(command, args);
    return true;
  } catch {
    return false;
  }
}

// The app binary behind a wrapper that drops its capabilities, so that only its dumpable flag decides.
async function appWithoutCapabilities(dir) {
  const wrapper = path.join(dir, 'app-without-capabilities.sh');
  await fs.mkdir(dir, { recursive: true });
  const command = withoutCapabilities([appBinary]).map((word) => `'${word}'`).join(' ');
  await fs.writeFile(wrapper, `#!/bin/sh\nexec ${command} "$@"\n`, { mode: 0o755 });
  return wrapper;
}

// The TCP ports that anything on the machine listens on, from the kernel's socket tables: unlike the app's own
// /proc entries, which it closes by being undumpable, these read the same for every user. A table that cannot
// be read fails the test rather than reading as "nothing listens".
async function listeningPorts() {
  const ports = new Set();
  for (const table of ['/proc/net/tcp', '/proc/net/tcp6']) {
    const text = await fs.readFile(table, 'utf8').catch((error) => {
      if (table.endsWith('6') && error.code === 'ENOENT') return null;
      throw new Error(`The socket table ${table} cannot be read: ${error.message}`);
    });
    if (text === null) continue;
    const [header, ...rows] = text.split('\n');
    assert.match(header, /local_address/, `${table} reads as a socket table`);
    for (const row of rows) {
      const fields = row.trim().split(/\s+/);
      if (fields[3] === '0A') ports.add(Number.parseInt(fields[1].split(':')[1], 16));
    }
  }
  return ports;
}

e2eTest('every debug category on: no secret and no QR text in the logs; core dumps off', async (h) => {
  const home = await h.home();
  const relay = await h.relay();
  await home.writeSettings({ relayUrl: relay.url, confirmed: true, dataPath: home.dataDir });
  const phoneState = path.join(h.resultsDir, 'phone-state');
  await seedVault({ home, phoneState, items: seedItems, resultsDir: h.resultsDir });
  const phone = await h.phone({ stateDir: phoneState });
  const binary = await appWithoutCapabilities(h.resultsDir);
  const app = await h.app({ home, binary, extraEnv: { QT_LOGGING_RULES: '*.debug=true' } });
  let logged = '';
  app.process.process.stderr.on('data', (chunk) => { logged += chunk.toString(); });
  app.process.process.stdout.on('data', (chunk) => { logged += chunk.toString(); });
  // The first QR code (opening the vault) may have been drawn before the logs were watched: the second one,
  // for the secret, is watched from the start.
  await answerQr(app, phone);
  await app.find('main-screen');
  await clickRow(app, 'Alpha');
  await waitForField(app, 'item-name', 'Alpha');
  await app.click('secret-show');
  const qr = await answerQr(app, phone);
  await waitForField(app, 'secret-password', 'pw-in-no-log-4711');
  await waitForField(app, 'secret-notes', 'notes-in-no-log-0815');
  await app.click('secret-hide');
  await app.find('secret-show');
  await new Promise((resolve) => setTimeout(resolve, 1000));
  assert.ok(logged.split('\n').length > 10, 'debug logging is on');
  for (const secret of ['pw-in-no-log-4711', 'notes-in-no-log-0815', qr, qr.slice(-40)]) {
    assert.equal(logged.includes(secret), false, `the logs hold ${secret.slice(0, 20)}...`);
  }

  const pid = app.process.process.pid;
  const limits = await fs.readFile(`/proc/${pid}/limits`, 'utf8');
  assert.match(limits, /^Max core file size\s+0\s+0\s+bytes/m);
  assert.equal(await readableBySameUser(pid), false, 'the app is not dumpable');
  const [command, ...args] = withoutCapabilities(['sleep', '30']);
  const control = new LineProcess('control', command, args);
  h.processes.push(control);
  assert.equal(await readableBySameUser(control.process.pid), true, 'the check reads a dumpable process');
});

// Each way of asking the web engine for a debugger on a port, and whether the debugger is then expected: only
// the test variable opens one, which also shows that the check sees a debugger when there is one. The engine
// takes the quotes out of its flags variable before it reads a switch. Switches after --webEngineArgs are not
// tried here: the engine ignores them whenever that variable is set, and the app always sets it.
const switches = [
  ['the test variable', () => ({ testVariable: true }), true],
  ['the engine flags variable', (port) => ({ env: { QTWEBENGINE_CHROMIUM_FLAGS: `--remote-debugging-port=${port}` } }), false],
  ['a quoted switch in the flags', (port) => ({ env: { QTWEBENGINE_CHROMIUM_FLAGS: `"--remote-debugging-port=${port}"` } }), false],
  ['a switch split by quotes', (port) => ({ env: { QTWEBENGINE_CHROMIUM_FLAGS: `--remote""-debugging-port=${port}` } }), false],
  ['a quoted switch name', (port) => ({ env: { QTWEBENGINE_CHROMIUM_FLAGS: `--"remote-debugging-port"=${port}` } }), false],
  ['a single-dash switch', (port) => ({ env: { QTWEBENGINE_CHROMIUM_FLAGS: `-remote-debugging-port=${port}` } }), false],
];

for (const [name, make, opens] of switches) {
  e2eTest(`${opens ? 'a debugger' : 'no debugger'} with ${name}`, async (h) => {
    const home = await h.home();
    const port = await freePort();
    const { env: extraEnv = {}, testVariable = false } = make(port);
    const env = appEnv({ home, port, extraEnv });
    if (!testVariable) delete env.TAVRI_REMOTE_DEBUGGING_PORT;
    assert.equal((await listeningPorts()).has(port), false, 'the port is free before the start');
    const app = new LineProcess('app', appBinary, [], { env });
    h.processes.push(app);
    await app.waitForLine(/^The window shows its first page\.$/, { timeoutMs: 30000 });
    await new Promise((resolve) => setTimeout(resolve, 1500));
    assert.equal((await listeningPorts()).has(port), opens, `something listens on port ${port}`);
    assert.ok(app.running, 'the app runs on');
  });
}
