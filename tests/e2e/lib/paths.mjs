// Where the harness finds the build and puts what the tests leave behind.
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const sourceDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
// CTest passes the build folder; run by hand, a test uses the default preset's one.
export const buildDir = process.env.TAVRI_BUILD_DIR || path.join(sourceDir, 'build');
export const appBinary = process.env.TAVRI_APP || path.join(buildDir, 'app', 'tavri');
export const relayBinary = path.join(buildDir, 'testing', 'tavri-relay-double');
export const phoneBinary = path.join(buildDir, 'testing', 'tavri-phone-sim');
export const desktopBinary = path.join(buildDir, 'testing', 'tavri-desktop-double');
export const resultsRoot = process.env.TAVRI_E2E_RESULTS || path.join(buildDir, 'e2e-results');

// A folder name from a test name: letters, digits and dashes only.
export function slug(text) {
  return text.toLowerCase().replace(/[^a-z0-9]+/g, '-').replace(/^-+|-+$/g, '').slice(0, 80) || 'test';
}
