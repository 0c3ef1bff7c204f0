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

async function processTree(pid) {
  const tree = [pid];
  for (let index = 0; index < tree.length; index += 1) {
    const tasks = await fs.readdir(`/proc/${tree[index]}/task`).catch(() => []);
    for (const task of tasks) {
      const children = await fs.readFile(`/proc/${tree[index]}/task/${task}/children`, 'utf8').catch(() => '');
      tree.push(...children.split(' ').filter(Boolean).map(Number));
    }
  }
  return tree;
}

// The TCP sockets that a process of the tree listens on, as "address:port" in hex from /proc/net/tcp*.
async function listeningSockets(pid) {
  const tree = await processTree(pid);
  const inodes = new Set();
  for (const member of tree) {
    for (const fd of await fs.readdir(`/proc/${member}/fd`).catch(() => [])) {
      const target = await fs.readlink(`/proc/${member}/fd/${fd}`).catch(() => '');
      const match = /^socket:\[(\d+)\]$/.exec(target);
      if (match) inodes.add(match[1]);
    }
  }
  const listening = [];
  for (const member of tree) {
    for (const table of ['tcp', 'tcp6']) {
      const text = await fs.readFile(`/proc/${member}/net/${table}`, 'utf8').catch(() => '');
      for (const row of text.split('\n').slice(1)) {
        const fields = row.trim().split(/\s+/);
        if (fields[3] === '0A' && inodes.has(fields[9])) listening.push(fields[1]);
      }
    }
  }
  return [...new Set(listening)];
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

const switches = [
  ['the engine flags variable', (port) => ({ env: { QTWEBENGINE_CHROMIUM_FLAGS: `--remote-debugging-port=${port}` } })],
  ['--webEngineArgs', (port) => ({ args: ['--webEngineArgs', `--remote-debugging-port=${port}`] })],
  ['a single-dash switch', (port) => ({ args: ['--webEngineArgs', `-remote-debugging-port=${port}`] })],
  ['the pipe switch', () => ({ args: ['--webEngineArgs', '--remote-debugging-pipe'] })],
];

for (const [name, make] of switches) {
  e2eTest(`no debugger without the test variable, whatever ${name} says`, async (h) => {
    const home = await h.home();
    const port = await freePort();
    const { env: extraEnv = {}, args = [] } = make(port);
    const env = appEnv({ home, port, extraEnv });
    delete env.TAVRI_REMOTE_DEBUGGING_PORT;
    const app = new LineProcess('app', appBinary, args, { env });
    h.processes.push(app);
    await app.waitForLine(/^The window shows its first page\.$/, { timeoutMs: 30000 });
    await new Promise((resolve) => setTimeout(resolve, 1500));
    assert.deepEqual(await listeningSockets(app.process.pid), []);
    assert.ok(app.running, 'the app runs on');
  });
}
