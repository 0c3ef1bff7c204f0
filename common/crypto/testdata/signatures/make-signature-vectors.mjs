// Writes P-256 ECDSA signature records (HashSig) with @noble/curves, a pure JavaScript implementation that shares
// no code with OpenSSL, and Node's crypto for the hashes:
//   npm ci && node make-signature-vectors.mjs > signature-vectors.json
// The signed "hash" is the whole encoded CryptoHash record; only its leftmost 256 bits enter the signature.
// Keys come from fixed labels and noble's nonces are deterministic (RFC 6979), so the output never changes.
import crypto from 'node:crypto';
import { p256 } from '@noble/curves/nist.js';
import { bytesField, messageField, varintField, bigFromBytes, bytesFromBig, minimalInteger } from './protobuf.mjs';

const P256_ORDER = 0xffffffff00000000ffffffffffffffffbce6faada7179e84f3b9cac2fc632551n;
const KEY_ALGO_ECC = 1;
const KEY_TYPE_PRIVATE = 2;
const KEY_TYPE_PUBLIC = 3;
const CURVE_P256 = 1;
const SIG_TYPE_EC_DSA = 1;
const HASHES = { 210: 'sha256', 310: 'sha3-256', 320: 'sha3-512' };

const label = (text) => crypto.createHash('sha256').update(text).digest();

function cryptoKey(type, keyBytes) {
  return Buffer.concat([varintField(1, KEY_ALGO_ECC), varintField(2, type), bytesField(3, keyBytes)]);
}

function keyPair(name) {
  const d = bigFromBytes(label('signature key ' + name)) % P256_ORDER;
  const secret = bytesFromBig(d, 32);
  const point = p256.getPublicKey(secret, false);
  const x = bigFromBytes(point.subarray(1, 33));
  const y = bigFromBytes(point.subarray(33, 65));
  const eccPrivate = Buffer.concat([bytesField(1, minimalInteger(d)), varintField(2, CURVE_P256)]);
  const eccPublic = Buffer.concat([
    bytesField(1, minimalInteger(x)),
    bytesField(2, minimalInteger(y)),
    varintField(3, CURVE_P256),
  ]);
  return {
    secret,
    privateKey: cryptoKey(KEY_TYPE_PRIVATE, eccPrivate).toString('base64'),
    publicKey: cryptoKey(KEY_TYPE_PUBLIC, eccPublic).toString('base64'),
  };
}

function hashRecord(algo, data) {
  const digest = crypto.createHash(HASHES[algo]).update(data).digest();
  return Buffer.concat([varintField(1, algo), bytesField(2, digest)]);
}

// r and s as the signing side writes them, or plainly unsigned (32 bytes with leading zeros kept) to show that
// a reader takes either.
function hashSig(hashBytes, r, s, integerForm) {
  const write = integerForm === 'unsigned' ? (v) => bytesFromBig(v, 32) : minimalInteger;
  const sigEcDsa = Buffer.concat([bytesField(1, write(r)), bytesField(2, write(s))]);
  const cryptoSig = Buffer.concat([varintField(1, SIG_TYPE_EC_DSA), bytesField(2, sigEcDsa)]);
  return Buffer.concat([bytesField(1, hashBytes), messageField(2, cryptoSig)]);
}

const signer = keyPair('signer');
const other = keyPair('other');

function sign(data, algo, integerForm = 'minimal') {
  const hashBytes = hashRecord(algo, data);
  const signature = p256.Signature.fromBytes(
    p256.sign(hashBytes, signer.secret, { prehash: false, lowS: false }),
    'compact',
  );
  return { hashBytes, r: signature.r, s: signature.s, integerForm };
}

const cases = [];
function add(name, data, signed, expected, dataOverride) {
  cases.push({
    name,
    data: (dataOverride ?? data).toString('hex'),
    hashSig: hashSig(signed.hashBytes, signed.r, signed.s, signed.integerForm).toString('base64'),
    expected,
  });
}

const empty = Buffer.alloc(0);
const short = Buffer.from('certificate data');
const long = Buffer.concat(Array.from({ length: 40 }, (_, i) => label('block ' + i)));
for (const [name, data] of [['empty', empty], ['short', short], ['long', long]]) {
  add(name + ' data, SHA3-512 record', data, sign(data, 320), true);
}
add('SHA-256 record: the verifier follows the carried algorithm', short, sign(short, 210), true);
add('SHA3-256 record', short, sign(short, 310), true);
add('r and s as 32 unsigned bytes', short, sign(short, 320, 'unsigned'), true);
add('changed data fails the hash check', short, sign(short, 320), false, Buffer.from('certificate datA'));

const tamperedS = sign(short, 320);
tamperedS.s = (tamperedS.s + 1n) % P256_ORDER;
add('changed s fails the signature check', short, tamperedS, false);

// The signature covers only the first 32 bytes of the record; a record changed after them passes the ECDSA
// check but no longer matches the data.
const late = sign(short, 320);
late.hashBytes = Buffer.from(late.hashBytes);
late.hashBytes[40] ^= 0x01;
add('record changed after its 32nd byte', short, late, false);

console.log(
  JSON.stringify(
    {
      signer: { privateKey: signer.privateKey, publicKey: signer.publicKey },
      other: { publicKey: other.publicKey },
      cases,
    },
    null,
    2,
  ),
);
