// The web engine's remote debugging is off unless the test switch names a port, and a debugging address
// inherited from the environment is not used.
import assert from 'node:assert/strict';

import { appEnv, freePort } from './lib/app.mjs';
import { e2eTest } from './lib/harness.mjs';
import { appBinary } from './lib/paths.mjs';
import { LineProcess } from './lib/process.mjs';

async function answers(port) {
  try {
    const response = await fetch(`http://127.0.0.1:${port}/json/version`);
    return response.ok;
  } catch {
    return false;
  }
}

for (const [name, switchValue] of [['no switch', undefined], ['a switch that is no port', '0.0.0.0:9222']]) {
  e2eTest(`remote debugging stays off with ${name}`, async (h) => {
    const home = await h.home();
    const port = await freePort();
    const env = appEnv({ home, port, extraEnv: { QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}` } });
    delete env.TAVRI_REMOTE_DEBUGGING_PORT;
    if (switchValue !== undefined) env.TAVRI_REMOTE_DEBUGGING_PORT = switchValue;
    const app = new LineProcess('app', appBinary, [], { env });
    h.processes.push(app);
    await app.waitForLine(/^The window shows its first page\.$/, { timeoutMs: 30000 });
    assert.equal(await answers(port), false);
  });
}
