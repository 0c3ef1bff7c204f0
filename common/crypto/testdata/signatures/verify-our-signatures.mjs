// Checks signatures that the C++ code made (JSON on standard input: a public key record and a list of data
// with its HashSig record, all base64 or hex) with @noble/curves and Node's hashes:
//   <writer> | node verify-our-signatures.mjs
// Exits 0 when every signature verifies, 1 otherwise, 77 when the npm packages are not installed.
import crypto from 'node:crypto';
import { decode, bigFromBytes, bytesFromBig } from './protobuf.mjs';

let p256;
try {
  ({ p256 } = await import('@noble/curves/nist.js'));
} catch {
  console.error('@noble/curves is not installed here; run npm ci in this folder.');
  process.exit(77);
}

const HASHES = { 210: 'sha256', 310: 'sha3-256', 320: 'sha3-512' };

function publicPoint(cryptoKeyBase64) {
  const key = decode(Buffer.from(cryptoKeyBase64, 'base64'));
  const ecc = decode(key.get(3));
  const x = bytesFromBig(bigFromBytes(ecc.get(1)), 32);
  const y = bytesFromBig(bigFromBytes(ecc.get(2)), 32);
  return Buffer.concat([Buffer.from([4]), x, y]);
}

function verify(point, data, hashSigBase64) {
  const hashSig = decode(Buffer.from(hashSigBase64, 'base64'));
  const hashBytes = hashSig.get(1);
  const hash = decode(hashBytes);
  const algo = hash.get(1);
  const digest = crypto.createHash(HASHES[algo]).update(data).digest();
  if (!digest.equals(hash.get(2))) return false;
  const cryptoSig = decode(hashSig.get(2));
  if (cryptoSig.get(1) !== 1) return false;
  const sigEcDsa = decode(cryptoSig.get(2));
  const compact = Buffer.concat([
    bytesFromBig(bigFromBytes(sigEcDsa.get(1)), 32),
    bytesFromBig(bigFromBytes(sigEcDsa.get(2)), 32),
  ]);
  return p256.verify(compact, hashBytes, point, { prehash: false, lowS: false });
}

const chunks = [];
for await (const chunk of process.stdin) chunks.push(chunk);
const input = JSON.parse(Buffer.concat(chunks).toString('utf8'));
const point = publicPoint(input.publicKey);
let failures = 0;
for (const signature of input.signatures) {
  const ok = verify(point, Buffer.from(signature.data, 'hex'), signature.hashSig);
  if (!ok) {
    failures++;
    console.error('does not verify: ' + signature.data.slice(0, 32));
  }
}
console.log(`${input.signatures.length - failures} of ${input.signatures.length} signatures verify`);
process.exit(failures === 0 && input.signatures.length > 0 ? 0 : 1);
