// The desktop app under test: started with a home of the test's own, its web engine's remote debugging on a
// free loopback port, and puppeteer-core attached to its page.
import fs from 'node:fs/promises';
import net from 'node:net';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

import { appBinary } from './paths.mjs';
import { LineProcess } from './process.mjs';
import { readQrCodes } from './qr.mjs';

// A TCP port on 127.0.0.1 that nothing listens on right now.
export function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// The environment the app runs in: the home's variables, offscreen unless a display is wanted, the sandbox
// off for root (the web engine refuses to start otherwise), and the one switch that turns remote debugging on.
export function appEnv({ home, port, offscreen = true, extraEnv = {} }) {
  const env = { ...process.env, ...home.env(), TAVRI_REMOTE_DEBUGGING_PORT: String(port), ...extraEnv };
  delete env.QTWEBENGINE_REMOTE_DEBUGGING;
  if (offscreen) env.QT_QPA_PLATFORM = 'offscreen';
  if (process.getuid && process.getuid() === 0) env.QTWEBENGINE_DISABLE_SANDBOX = '1';
  return env;
}

async function waitForDebugger(port, appProcess, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  let lastError;
  while (Date.now() < deadline) {
    if (!appProcess.running) {
      throw new Error(`The app ended (${appProcess.describeExit()}) before its remote debugging answered; ` +
        appProcess.tail());
    }
    try {
      const response = await fetch(`http://127.0.0.1:${port}/json/version`);
      if (response.ok) return await response.json();
    } catch (error) {
      lastError = error;
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error(`The app's remote debugging on port ${port} did not answer within ${timeoutMs} ms ` +
    `(${lastError?.message}); ${appProcess.tail()}`);
}

// Screenshots are numbered per results folder, so that two apps of one test do not overwrite each other's.
const shotCounts = new Map();

export class App {
  constructor({ process, browser, page, port, resultsDir, startupMs }) {
    this.process = process;
    // From the start of the process to the page's load, as the harness saw it.
    this.startupMs = startupMs;
    this.browser = browser;
    this.page = page;
    this.port = port;
    this.resultsDir = resultsDir;
  }

  // Starts the app and resolves once its page is loaded. `offscreen: false` shows the window on the
  // machine's display (the local trial on a desktop).
  static async start({ home, resultsDir, offscreen = true, extraEnv = {}, startTimeoutMs = 30000,
    binary = appBinary } = {}) {
    await fs.access(binary).catch(() => {
      throw new Error(`The app is not built: ${binary} is missing (cmake --build --preset default)`);
    });
    const port = await freePort();
    const process = new LineProcess('app', binary, [], { env: appEnv({ home, port, offscreen, extraEnv }) });
    const started = Date.now();
    await waitForDebugger(port, process, startTimeoutMs);
    const browser = await puppeteer.connect({ browserURL: `http://127.0.0.1:${port}`, defaultViewport: null });
    const target = await browser.waitForTarget((t) => t.type() === 'page',
      { timeout: Math.max(1000, startTimeoutMs - (Date.now() - started)) });
    const page = await target.page();
    await page.waitForFunction(() => document.readyState === 'complete', { timeout: startTimeoutMs });
    return new App({ process, browser, page, port, resultsDir, startupMs: Date.now() - started });
  }

  static selector(testId) {
    return `[data-testid="${testId}"]`;
  }

  // The element with that test id, once it is visible.
  async find(testId, { timeoutMs = 15000, visible = true } = {}) {
    const element = await this.page.waitForSelector(App.selector(testId), { timeout: timeoutMs, visible });
    if (!element) throw new Error(`No element with data-testid "${testId}"`);
    return element;
  }

  async exists(testId) {
    return (await this.page.$(App.selector(testId))) !== null;
  }

  async click(testId, options) {
    const element = await this.find(testId, options);
    await element.click();
  }

  // Types into the field with that test id, or into the input inside it; the old text is replaced.
  async type(testId, text, options) {
    const element = await this.find(testId, options);
    const input = await element.evaluateHandle((node) =>
      node.matches('input, textarea') ? node : node.querySelector('input, textarea') ?? node);
    await input.click({ clickCount: 3 });
    await input.evaluate((node) => { if ('select' in node) node.select(); });
    await this.page.keyboard.press('Backspace');
    await input.type(text);
  }

  async press(key) {
    await this.page.keyboard.press(key);
  }

  // The visible text of the element with that test id.
  async text(testId, options) {
    const element = await this.find(testId, options);
    return element.evaluate((node) => node.innerText);
  }

  // Waits until the page's visible text holds the text (a string or a RegExp).
  async waitForText(text, { timeoutMs = 15000 } = {}) {
    const isRegExp = text instanceof RegExp;
    const source = isRegExp ? text.source : text;
    const flags = isRegExp ? text.flags : '';
    try {
      await this.page.waitForFunction((src, fl, re) => {
        const body = document.body?.innerText ?? '';
        return re ? new RegExp(src, fl).test(body) : body.includes(src);
      }, { timeout: timeoutMs, polling: 100 }, source, flags, isRegExp);
    } catch (error) {
      const body = await this.bodyText().catch(() => '(unreadable)');
      throw new Error(`The page did not show ${text} within ${timeoutMs} ms; it shows: ${body.slice(0, 2000)}`);
    }
  }

  async waitForNoText(text, { timeoutMs = 15000 } = {}) {
    await this.page.waitForFunction((t) => !(document.body?.innerText ?? '').includes(t),
      { timeout: timeoutMs, polling: 100 }, text);
  }

  async bodyText() {
    return this.page.evaluate(() => document.body?.innerText ?? '');
  }

  // Saves a PNG of the window into the results folder; its path. Names are numbered in order of taking.
  async screenshot(name) {
    const file = await this.nextScreenshotPath(name);
    await this.page.screenshot({ path: file });
    return file;
  }

  // The path that the next numbered screenshot of that name takes, for a picture taken some other way.
  async nextScreenshotPath(name) {
    await fs.mkdir(this.resultsDir, { recursive: true });
    const count = (shotCounts.get(this.resultsDir) ?? 0) + 1;
    shotCounts.set(this.resultsDir, count);
    return path.join(this.resultsDir, `${String(count).padStart(2, '0')}-${name}.png`);
  }

  // Reads the QR code that the window shows, as a phone's camera would: screenshots until zbarimg finds one.
  // `except` skips a code read before, so that a new dialog's code is not confused with the last one.
  async readQr({ timeoutMs = 15000, except } = {}) {
    const deadline = Date.now() + timeoutMs;
    await fs.mkdir(this.resultsDir, { recursive: true });
    const file = path.join(this.resultsDir, 'qr-scan.png');
    while (Date.now() < deadline) {
      await this.page.screenshot({ path: file });
      const codes = (await readQrCodes(file)).filter((code) => code !== except);
      if (codes.length > 0) return codes[0];
      await new Promise((resolve) => setTimeout(resolve, 200));
    }
    throw new Error(`No QR code appeared in the window within ${timeoutMs} ms`);
  }

  // Closes the window as a user would, so that the app saves its state and ends by itself: the page asks
  // for its window to close (the app closes its main window on that request), else SIGTERM (the app also
  // closes its window on it), else SIGKILL. Resolves with how the process ended.
  async close({ timeoutMs = 10000 } = {}) {
    if (this.process.running) {
      await this.page.evaluate(() => window.close()).catch(() => {});
      if (!(await this.process.waitForExit(timeoutMs))) {
        this.process.process.kill('SIGTERM');
        if (!(await this.process.waitForExit(timeoutMs))) this.process.process.kill('SIGKILL');
      }
    }
    this.browser.disconnect().catch(() => {});
    return this.process.exited;
  }

  // The app's process and every process below it (the web engine's), from /proc.
  async processTree() {
    const children = new Map();
    const rss = new Map();
    for (const entry of await fs.readdir('/proc')) {
      if (!/^\d+$/.test(entry)) continue;
      try {
        const status = await fs.readFile(`/proc/${entry}/status`, 'utf8');
        const parent = Number(status.match(/^PPid:\s+(\d+)/m)?.[1]);
        rss.set(Number(entry), Number(status.match(/^VmRSS:\s+(\d+) kB/m)?.[1] ?? 0));
        if (!children.has(parent)) children.set(parent, []);
        children.get(parent).push(Number(entry));
      } catch {
        // The process ended meanwhile.
      }
    }
    const tree = [];
    const pending = [this.process.process.pid];
    while (pending.length > 0) {
      const pid = pending.pop();
      tree.push({ pid, rssKb: rss.get(pid) ?? 0 });
      pending.push(...(children.get(pid) ?? []));
    }
    return tree;
  }

  // The resident memory of the app's process tree in KiB; a page that several processes share counts once
  // in each of them.
  async residentMemoryKb() {
    return (await this.processTree()).reduce((sum, { rssKb }) => sum + rssKb, 0);
  }

  // The memory of the app's process tree in KiB with each shared page counted once (the proportional set
  // size of each process, summed), the pages that no other process maps, and the share of each process by
  // its command name.
  async proportionalMemory() {
    const processes = [];
    for (const { pid } of await this.processTree()) {
      try {
        const rollup = await fs.readFile(`/proc/${pid}/smaps_rollup`, 'utf8');
        const name = (await fs.readFile(`/proc/${pid}/comm`, 'utf8')).trim();
        const field = (label) => Number(rollup.match(new RegExp(`^${label}:\\s+(\\d+) kB`, 'm'))?.[1] ?? 0);
        processes.push({ pid, name, pssKb: field('Pss'), privateKb: field('Private_Clean') + field('Private_Dirty') });
      } catch (error) {
        // A process that ended meanwhile counts for nothing; one whose figures are closed to this user (an
        // undumpable process, for any user but root) must not count as 0.
        if (error.code !== 'ENOENT' && error.code !== 'ESRCH') {
          throw new Error(`The memory of process ${pid} cannot be read (${error.code}); run as root to measure it`);
        }
      }
    }
    // Pss shares a library's pages with every process on the machine that maps it, other programs' web
    // engines too; the private pages alone do not depend on what else runs.
    return {
      totalKb: processes.reduce((sum, { pssKb }) => sum + pssKb, 0),
      privateKb: processes.reduce((sum, { privateKb }) => sum + privateKb, 0),
      processes,
    };
  }

  // Ends the app at once, without letting it save anything.
  async kill() {
    this.browser?.disconnect().catch(() => {});
    if (this.process.running) this.process.process.kill('SIGKILL');
    return this.process.exited;
  }
}
