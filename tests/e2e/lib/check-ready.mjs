// Run by CTest before the browser tests: every test would fail the same way without the npm packages or the
// built programs, so this says once what is missing and how to get it. Arguments: the programs to look for.
import fs from 'node:fs/promises';

const missing = [];
try {
  await import('puppeteer-core');
} catch {
  missing.push('the npm package puppeteer-core: run bash scripts/setup.sh (npm ci in tests/e2e)');
}
for (const program of process.argv.slice(2)) {
  try {
    await fs.access(program, fs.constants.X_OK);
  } catch {
    missing.push(`${program}: build it with cmake --build --preset default`);
  }
}
if (missing.length > 0) {
  console.error(`The browser tests cannot run. Missing:\n  ${missing.join('\n  ')}`);
  process.exit(1);
}
