// What an end-to-end test starts with: `e2eTest(name, async (h) => { ... })` gives a fixture that makes a
// temporary home, starts the relay double, the phone simulator and the app on request, and ends them all
// when the test ends, passed, failed or timed out. A failing test leaves a screenshot of each running app.
import fs from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';

import { App } from './app.mjs';
import { makeHome } from './home.mjs';
import { startPhone } from './phone.mjs';
import { resultsRoot, slug } from './paths.mjs';
import { startRelay } from './relay.mjs';

export class Harness {
  constructor(name) {
    this.name = name;
    this.resultsDir = path.join(resultsRoot, slug(name));
    this.apps = [];
    this.processes = [];
    this.homes = [];
    this.cleaned = false;
  }

  async home() {
    const home = await makeHome();
    this.homes.push(home);
    return home;
  }

  // A home whose settings point at a relay double: `{ home, relay }`; `confirmed` skips the confirmation page.
  async homeWithRelay({ confirmed = false, relay } = {}) {
    const home = await this.home();
    relay ??= await this.relay();
    await home.writeSettings({ relayUrl: relay.url, confirmed });
    return { home, relay };
  }

  async relay() {
    const relay = await startRelay();
    this.processes.push(relay);
    return relay;
  }

  // The phone keeps its keys in `stateDir`; by default a folder of the test's results, fresh per test.
  async phone({ stateDir, approveAll = false } = {}) {
    stateDir ??= path.join(this.resultsDir, `phone-${this.processes.length}`);
    const phone = await startPhone({ stateDir, approveAll });
    this.processes.push(phone.process);
    return phone;
  }

  async app(options = {}) {
    const app = await App.start({ resultsDir: this.resultsDir, ...options });
    this.apps.push(app);
    return app;
  }

  // Screenshots of each app still running, then every process ended and every home removed. After a
  // failure each process's output is kept in the results folder as <name>-<n>.log.
  async cleanUp({ failed = false } = {}) {
    if (this.cleaned) return;
    this.cleaned = true;
    for (const [index, app] of this.apps.entries()) {
      if (failed && app.process.running) await app.screenshot(`app-${index + 1}-at-failure`).catch(() => {});
      await app.kill().catch(() => {});
    }
    await Promise.all(this.processes.map((p) => p.stop().catch(() => {})));
    if (failed) {
      await fs.mkdir(this.resultsDir, { recursive: true }).catch(() => {});
      const all = [...this.apps.map((app) => app.process), ...this.processes];
      await Promise.all(all.map((p, index) =>
        fs.writeFile(path.join(this.resultsDir, `${p.name}-${index + 1}.log`), p.log()).catch(() => {})));
    }
    if (!process.env.TAVRI_E2E_KEEP) await Promise.all(this.homes.map((h) => h.remove().catch(() => {})));
  }
}

// Registers one test with node:test and its own time-out (default two minutes); skip: a reason to skip it;
// todo: a reason why it does not hold yet (it runs and reports, and its failure fails no run).
export function e2eTest(name, body, { timeoutMs = 120000, skip = false, todo = false } = {}) {
  test(name, { timeout: timeoutMs, skip, todo }, async (t) => {
    const harness = new Harness(name);
    await fs.rm(harness.resultsDir, { recursive: true, force: true });
    // A timed-out test's body may still be running; the hook ends its processes all the same.
    t.after(() => harness.cleanUp({ failed: true }));
    try {
      await body(harness, t);
    } catch (error) {
      await harness.cleanUp({ failed: true });
      throw error;
    }
    await harness.cleanUp();
  });
}

export { App } from './app.mjs';
export { readQrCodes } from './qr.mjs';
export { startDesktop } from './desktop.mjs';
