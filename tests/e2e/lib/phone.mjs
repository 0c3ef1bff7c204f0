// The phone simulator as a process, driven line by line: it is given each QR code's text, reports the
// pairing code, and each key-operation request waits for the test's approval unless `approveAll` is set.
import { LineProcess } from './process.mjs';
import { phoneBinary } from './paths.mjs';

export class Phone {
  constructor(process) {
    this.process = process;
    this.pairingCode = undefined;
  }

  // Reads a QR command text as the phone's camera would; resolves with the command it names.
  async readQr(text) {
    this.process.send(`qr ${text}`);
    const [, ok, detail] = await this.process.waitForLine(/^QR (READ command|ERROR) ?(.*)$/);
    if (ok !== 'READ command') throw new Error(`The phone could not use the QR code: ${detail}`);
    return detail;
  }

  // The code that the phone shows while it pairs; the user types it into the app.
  async waitForPairingCode(options) {
    const [, code] = await this.process.waitForLine(/^PAIRING CODE ([a-z]+)/, options);
    this.pairingCode = code;
    return code;
  }

  // What the phone asks of its user next: `{ pairingCode }` while it pairs, or `{ approval, summary }`, the
  // number of a key-operation request that waits for `answer`.
  async nextRequest(options) {
    const [line] = await this.process.waitForLine(/^(PAIRING CODE [a-z]+|APPROVE\? #\d+ .*)/, options);
    const pairing = line.match(/^PAIRING CODE ([a-z]+)/);
    if (pairing) {
      this.pairingCode = pairing[1];
      return { pairingCode: pairing[1] };
    }
    const [, number, summary] = line.match(/^APPROVE\? #(\d+) (.*) \[y\/n\]$/);
    return { approval: Number(number), summary };
  }

  // Answers the request that nextRequest reported, and waits until the phone has taken the answer.
  async answer(number, approve) {
    this.process.send(approve ? 'y' : 'n');
    await this.process.waitForLine(new RegExp(`^${approve ? 'APPROVED' : 'REFUSED'} #${number}\\b`));
  }

  // Waits for the next request for approval and answers it; resolves with the request's description.
  async answerNextApproval(approve, options) {
    const [, number, summary] = await this.process.waitForLine(/^APPROVE\? #(\d+) (.*) \[y\/n\]$/, options);
    await this.answer(number, approve);
    return summary;
  }

  approveNext(options) {
    return this.answerNextApproval(true, options);
  }

  refuseNext(options) {
    return this.answerNextApproval(false, options);
  }

  // Waits until the phone has sent its answer to request number n (1 for the first of this run).
  async waitForAnswer(number, options) {
    await this.process.waitForLine(new RegExp(`^ANSWERED #${number}$`), options);
  }

  waitForLine(pattern, options) {
    return this.process.waitForLine(pattern, options);
  }

  stop() {
    return this.process.stop();
  }
}

// stateDir keeps the phone's keys: the same folder makes the same phone in a later run.
export async function startPhone({ stateDir, approveAll = false } = {}) {
  if (!stateDir) throw new Error('startPhone needs a stateDir');
  const args = ['--state', stateDir];
  if (approveAll) args.push('--yes');
  const process = new LineProcess('phone', phoneBinary, args);
  await process.waitForLine(/^PHONE READY/, { timeoutMs: 10000 });
  return new Phone(process);
}
