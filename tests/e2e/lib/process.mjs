// Child processes that speak in lines: each reported line is kept, and a test waits for the next line that
// matches a pattern. Every process started here is ended when the test ends, whatever its outcome.
import { spawn } from 'node:child_process';

import readline from 'node:readline';

const running = new Set();

// Ends every process still running, the hard way if it does not go within the grace time.
export async function killAll(graceMs = 3000) {
  await Promise.all([...running].map((child) => child.stop(graceMs)));
}

process.on('exit', () => {
  for (const child of running) child.process.kill('SIGKILL');
});

export class LineProcess {
  // name: for messages; echo: copy the lines to this process's stderr, prefixed with the name.
  constructor(name, command, args, { env = process.env, echo = !!process.env.TAVRI_E2E_VERBOSE, cwd } = {}) {
    this.name = name;
    this.lines = [];
    // When the process was started and when each line arrived (ms since the epoch), for timings.
    this.startedAt = Date.now();
    this.lineTimes = [];
    this.stderr = [];
    this.waiters = [];
    this.readIndex = 0;
    this.listeners = [];
    this.process = spawn(command, args, { env, cwd, stdio: ['pipe', 'pipe', 'pipe'] });
    this.exited = new Promise((resolve) => {
      this.process.on('exit', (code, signal) => {
        running.delete(this);
        this.exitCode = code;
        this.exitSignal = signal;
        resolve({ code, signal });
        this.wakeWaiters();
      });
    });
    this.process.on('error', (error) => {
      this.spawnError = error;
      this.wakeWaiters();
    });
    // Writing to a process that has gone must not end the test runner.
    this.process.stdin.on('error', () => {});
    running.add(this);
    readline.createInterface({ input: this.process.stdout }).on('line', (line) => {
      if (echo) process.stderr.write(`[${name}] ${line}\n`);
      this.lines.push(line);
      this.lineTimes.push(Date.now());
      for (const listener of this.listeners) listener(line);
      this.wakeWaiters();
    });
    readline.createInterface({ input: this.process.stderr }).on('line', (line) => {
      if (echo) process.stderr.write(`[${name}!] ${line}\n`);
      this.stderr.push(line);
      if (this.stderr.length > 2000) this.stderr.shift();
    });
  }

  get running() {
    return this.exitCode === undefined && this.exitSignal === undefined && !this.spawnError;
  }

  // Calls the function with every later line, besides keeping it for waitForLine.
  onLine(listener) {
    this.listeners.push(listener);
  }

  send(line) {
    this.process.stdin.write(line + '\n');
  }

  // The next line, after those already taken, that matches; its match. Lines passed over are taken too.
  async waitForLine(pattern, { timeoutMs = 30000 } = {}) {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      while (this.readIndex < this.lines.length) {
        const match = this.lines[this.readIndex++].match(pattern);
        if (match) return match;
      }
      if (!this.running) {
        throw new Error(`${this.name} ended (${this.describeExit()}) before a line matching ${pattern}` +
          `; its last lines: ${this.tail()}`);
      }
      const left = deadline - Date.now();
      if (left <= 0) {
        throw new Error(`${this.name} printed no line matching ${pattern} within ${timeoutMs} ms; ` +
          `its last lines: ${this.tail()}`);
      }
      await new Promise((resolve) => {
        const timer = setTimeout(resolve, left);
        this.waiters.push(() => { clearTimeout(timer); resolve(); });
      });
    }
  }

  // Whether a line matching the pattern came among those not yet taken, without waiting.
  hasPendingLine(pattern) {
    return this.lines.slice(this.readIndex).some((line) => pattern.test(line));
  }

  tail(count = 8) {
    const out = this.lines.slice(-count).join(' | ');
    const err = this.stderr.slice(-count).join(' | ');
    return `stdout: ${out || '(none)'}; stderr: ${err || '(none)'}`;
  }

  // Everything the process printed, for the results folder of a failed test.
  log() {
    return [`${this.name}: ${this.running ? 'still running' : this.describeExit()}`, '--- stdout', ...this.lines,
      '--- stderr (last lines)', ...this.stderr, ''].join('\n');
  }

  describeExit() {
    if (this.spawnError) return `could not start: ${this.spawnError.message}`;
    return this.exitSignal ? `signal ${this.exitSignal}` : `exit code ${this.exitCode}`;
  }

  // Closes the input, then asks with SIGTERM, then SIGKILL; resolves with how the process ended.
  async stop(graceMs = 3000) {
    if (this.running) {
      this.process.stdin.end();
      if (!(await this.waitForExit(graceMs))) {
        this.process.kill('SIGTERM');
        if (!(await this.waitForExit(graceMs))) {
          this.process.kill('SIGKILL');
        }
      }
    }
    return this.exited;
  }

  // True when the process ended within the time.
  async waitForExit(timeoutMs) {
    if (!this.running) return true;
    let timer;
    const timeout = new Promise((resolve) => { timer = setTimeout(() => resolve(false), timeoutMs); });
    const result = await Promise.race([this.exited.then(() => true), timeout]);
    clearTimeout(timer);
    return result;
  }

  wakeWaiters() {
    const waiters = this.waiters;
    this.waiters = [];
    for (const wake of waiters) wake();
  }
}

