// The desktop end without the app, for the harness's own tests: the real approval session in a small
// process whose QR window is lines of text.
import { LineProcess } from './process.mjs';
import { desktopBinary } from './paths.mjs';

// One key-operation request: a new data key, or the unwrapping of the answer that made one (`unwrap`).
export function startDesktop({ relayUrl, keysDir, unwrap, qrPng }) {
  const args = ['--relay', relayUrl, '--keys', keysDir];
  if (unwrap) args.push('--unwrap', unwrap);
  if (qrPng) args.push('--qr-png', qrPng);
  const process = new LineProcess('desktop', desktopBinary, args);
  return {
    process,
    async waitForQr(options) {
      const [, text] = await process.waitForLine(/^QR (.+)$/, options);
      return text;
    },
    async waitForCodePrompt(options) {
      await process.waitForLine(/^CODE\?/, options);
    },
    typeCode(code) {
      process.send(code);
    },
    cancel() {
      process.send('cancel');
    },
    // { ok, detail }: the answer text on success, the error otherwise.
    async result(options) {
      const [, status, detail] = await process.waitForLine(/^RESULT (OK|ERROR) (.*)$/, options);
      await process.waitForExit(5000);
      return { ok: status === 'OK', detail };
    },
  };
}
