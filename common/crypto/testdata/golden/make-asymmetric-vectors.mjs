// Writes IES (scheme 2) and hybrid P-256 + ML-KEM-768 (scheme 3) ciphertext records from fixed randomness, with
// Node's own crypto for ECDH, KDF2, HKDF, AES and HMAC and @noble/post-quantum for ML-KEM-768, so that the C++
// code can be checked against an implementation that shares none of its code:
//   npm ci && node make-asymmetric-vectors.mjs > asymmetric-vectors.json
// Every input is derived from fixed labels, so the output never changes.
import crypto from 'node:crypto';
import { ml_kem768 } from '@noble/post-quantum/ml-kem.js';

const P256_ORDER = 0xffffffff00000000ffffffffffffffffbce6faada7179e84f3b9cac2fc632551n;

const KEY_ALGO_ECC = 1;
const KEY_ALGO_ML_KEM = 4;
const KEY_ALGO_HYBRID = 5;
const KEY_TYPE_PRIVATE = 2;
const KEY_TYPE_PUBLIC = 3;
const SCHEME_IES = 2;
const SCHEME_HYBRID = 3;
const HASH_ALGO_SHA3_256 = 310;
const CURVE_P256 = 1;

// --- protobuf wire format, written by hand -------------------------------------------------------------------

function varint(n) {
  const out = [];
  while (n >= 0x80) {
    out.push((n & 0x7f) | 0x80);
    n = Math.floor(n / 128);
  }
  out.push(n);
  return Buffer.from(out);
}

// proto3 leaves out empty bytes fields and zero scalars.
function bytesField(number, value) {
  if (value.length === 0) return Buffer.alloc(0);
  return Buffer.concat([varint((number << 3) | 2), varint(value.length), value]);
}

function messageField(number, encoded) {
  return Buffer.concat([varint((number << 3) | 2), varint(encoded.length), encoded]);
}

function varintField(number, value) {
  if (value === 0) return Buffer.alloc(0);
  return Buffer.concat([varint(number << 3), varint(value)]);
}

function cryptoKey(algo, type, keyBytes) {
  return Buffer.concat([varintField(1, algo), varintField(2, type), bytesField(3, keyBytes)]);
}

// --- EC integers and keys -------------------------------------------------------------------------------------

function bigFromBytes(bytes) {
  return bytes.length === 0 ? 0n : BigInt('0x' + Buffer.from(bytes).toString('hex'));
}

function bytesFromBig(value, width) {
  return Buffer.from(value.toString(16).padStart(width * 2, '0'), 'hex');
}

// Minimal big-endian two's complement of a non-negative integer: a leading 0x00 only when the top bit is set.
function minimalInteger(unsignedBytes) {
  let start = 0;
  while (start < unsignedBytes.length && unsignedBytes[start] === 0) start++;
  const magnitude = unsignedBytes.subarray(start);
  if (magnitude.length === 0) return Buffer.from([0]);
  return magnitude[0] & 0x80 ? Buffer.concat([Buffer.from([0]), magnitude]) : Buffer.from(magnitude);
}

// The drawn bytes read as an unsigned integer and reduced modulo the order of P-256.
function scalarFromDraw(draw) {
  const d = bigFromBytes(draw) % P256_ORDER;
  if (d === 0n) throw new Error('zero scalar');
  return bytesFromBig(d, 32);
}

function eccKeys(draw) {
  const scalar = scalarFromDraw(draw);
  const ecdh = crypto.createECDH('prime256v1');
  ecdh.setPrivateKey(scalar);
  const point = ecdh.getPublicKey();
  const x = point.subarray(1, 33);
  const y = point.subarray(33, 65);
  const privateRecord = Buffer.concat([bytesField(1, minimalInteger(scalar)), varintField(2, CURVE_P256)]);
  const publicRecord = Buffer.concat([
    bytesField(1, minimalInteger(x)),
    bytesField(2, minimalInteger(y)),
    varintField(3, CURVE_P256),
  ]);
  return {
    ecdh,
    point,
    x,
    privateRecord,
    publicRecord,
    privateKey: cryptoKey(KEY_ALGO_ECC, KEY_TYPE_PRIVATE, privateRecord),
    publicKey: cryptoKey(KEY_ALGO_ECC, KEY_TYPE_PUBLIC, publicRecord),
  };
}

function keyId(publicCryptoKey) {
  const digest = crypto.createHash('sha3-256').update(publicCryptoKey).digest();
  const hashRecord = Buffer.concat([varintField(1, HASH_ALGO_SHA3_256), bytesField(2, digest)]);
  return hashRecord.toString('base64').replace(/\+/g, '-').replace(/\//g, '_');
}

function withKeyId(container, id) {
  return Buffer.concat([messageField(1, container), bytesField(2, Buffer.from(id, 'ascii'))]);
}

function container(scheme, record) {
  return Buffer.concat([varintField(1, scheme), bytesField(2, record)]);
}

// --- the two constructions ------------------------------------------------------------------------------------

// IEEE 1363a KDF2 with SHA-256: a 4-byte big-endian counter from 1, the derivation vector after it.
function kdf2(z, derivation, length) {
  const blocks = [];
  for (let counter = 1; blocks.length * 32 < length; counter++) {
    const c = Buffer.alloc(4);
    c.writeUInt32BE(counter);
    blocks.push(crypto.createHash('sha256').update(z).update(c).update(derivation).digest());
  }
  return Buffer.concat(blocks).subarray(0, length);
}

function iesEncrypt(plaintext, recipient, ephemeralDraw, derivation, encoding) {
  const ephemeral = eccKeys(ephemeralDraw);
  const z = ephemeral.ecdh.computeSecret(recipient.point);
  const k = kdf2(z, derivation, 64);
  const cipher = crypto.createCipheriv('aes-256-cbc', k.subarray(0, 32), Buffer.alloc(16));
  const c = Buffer.concat([cipher.update(plaintext), cipher.final()]);
  const tag = crypto.createHmac('sha256', k.subarray(32, 64)).update(c).update(encoding).digest();
  const record = Buffer.concat([
    bytesField(1, derivation),
    bytesField(2, encoding),
    messageField(3, ephemeral.publicKey),
    bytesField(4, Buffer.concat([c, tag])),
  ]);
  return { record: container(SCHEME_IES, record), z };
}

function hybridEncrypt(plaintext, recipient, ephemeralDraw, encapsulationSeed, derivation, associatedData) {
  const { cipherText, sharedSecret } = ml_kem768.encapsulate(recipient.mlKemPublic, encapsulationSeed);
  const ephemeral = eccKeys(ephemeralDraw);
  const z = ephemeral.ecdh.computeSecret(recipient.ecc.point);
  const okm = Buffer.from(
    crypto.hkdfSync('sha256', Buffer.concat([Buffer.from(sharedSecret), z]), Buffer.alloc(0), derivation, 44));
  const cipher = crypto.createCipheriv('aes-256-gcm', okm.subarray(0, 32), okm.subarray(32, 44), {
    authTagLength: 16,
  });
  cipher.setAAD(associatedData);
  const sealed = Buffer.concat([cipher.update(plaintext), cipher.final(), cipher.getAuthTag()]);
  const record = Buffer.concat([
    bytesField(1, derivation),
    bytesField(2, associatedData),
    messageField(3, ephemeral.publicKey),
    bytesField(4, Buffer.from(cipherText)),
    bytesField(5, sealed),
  ]);
  return { record: container(SCHEME_HYBRID, record), z };
}

// --- fixed inputs ---------------------------------------------------------------------------------------------

function draw(label, length = 32) {
  const out = [];
  for (let block = 0; out.length * 32 < length; block++) {
    out.push(crypto.createHash('sha256').update(`${label}/${block}`).digest());
  }
  return Buffer.concat(out).subarray(0, length);
}

// The first draw of the series that meets the condition, so that rare cases are covered on purpose.
function searchDraw(label, accept) {
  for (let i = 0; ; i++) {
    const candidate = draw(`${label}/${i}`);
    if (accept(candidate)) return candidate;
  }
}

function hex(bytes) {
  return Buffer.from(bytes).toString('hex');
}

function b64(bytes) {
  return Buffer.from(bytes).toString('base64');
}

const dataKey = draw('plaintext/data key');
const plaintexts = {
  empty: Buffer.alloc(0),
  dataKey,
  oneBlock: draw('plaintext/one block', 16),
  longer: draw('plaintext/longer', 100),
};

// --- scheme 2 -------------------------------------------------------------------------------------------------

const iesRecipientDraw = draw('ies/recipient');
const iesRecipient = eccKeys(iesRecipientDraw);
const iesRecipientId = keyId(iesRecipient.publicKey);

function iesCase(name, plaintext, ephemeralDraw, derivation = Buffer.alloc(0), encoding = Buffer.alloc(0)) {
  const { record, z } = iesEncrypt(plaintext, iesRecipient, ephemeralDraw, derivation, encoding);
  const written = derivation.length === 0 && encoding.length === 0;
  return {
    name,
    plaintext: hex(plaintext),
    ephemeralKeyBytes: hex(ephemeralDraw),
    derivation: hex(derivation),
    encoding: hex(encoding),
    sharedSecret: hex(z),
    record: b64(record),
    ...(written ? { recordWithKeyId: b64(withKeyId(record, iesRecipientId)) } : {}),
  };
}

const iesCases = [
  iesCase('empty plaintext', plaintexts.empty, draw('ies/ephemeral/empty')),
  iesCase('data key', plaintexts.dataKey, draw('ies/ephemeral/data key')),
  iesCase('one whole block', plaintexts.oneBlock, draw('ies/ephemeral/one block')),
  iesCase('draw at or above the order', plaintexts.dataKey, Buffer.alloc(32, 0xff)),
  iesCase(
    'shared secret with a leading zero byte',
    plaintexts.longer,
    searchDraw('ies/ephemeral/short z', (d) => eccKeys(d).ecdh.computeSecret(iesRecipient.point)[0] === 0),
  ),
  iesCase(
    'ephemeral x-coordinate with a leading zero byte',
    plaintexts.dataKey,
    searchDraw('ies/ephemeral/short x', (d) => eccKeys(d).x[0] === 0),
  ),
  iesCase(
    'derivation and encoding vectors',
    plaintexts.longer,
    draw('ies/ephemeral/vectors'),
    Buffer.from('derivation vector'),
    Buffer.from('encoding vector'),
  ),
];

// --- scheme 3 -------------------------------------------------------------------------------------------------

const hybridEccDraw = draw('hybrid/recipient/ecc');
const mlKemSeed = draw('hybrid/recipient/ml-kem', 64); // d || z of FIPS 203 ML-KEM.KeyGen
const mlKemKeys = ml_kem768.keygen(mlKemSeed);
const hybridEcc = eccKeys(hybridEccDraw);
const hybridRecipient = {
  ecc: hybridEcc,
  mlKemPublic: mlKemKeys.publicKey,
  publicKey: cryptoKey(
    KEY_ALGO_HYBRID,
    KEY_TYPE_PUBLIC,
    Buffer.concat([
      messageField(1, hybridEcc.publicKey),
      messageField(2, cryptoKey(KEY_ALGO_ML_KEM, KEY_TYPE_PUBLIC, Buffer.from(mlKemKeys.publicKey))),
    ]),
  ),
  privateKey: cryptoKey(
    KEY_ALGO_HYBRID,
    KEY_TYPE_PRIVATE,
    Buffer.concat([
      messageField(1, hybridEcc.privateKey),
      messageField(2, cryptoKey(KEY_ALGO_ML_KEM, KEY_TYPE_PRIVATE, Buffer.from(mlKemKeys.secretKey))),
    ]),
  ),
};
const hybridRecipientId = keyId(hybridRecipient.publicKey);

function hybridCase(name, plaintext, label, derivation = Buffer.alloc(0), associatedData = Buffer.alloc(0),
                    ephemeralDraw = draw(`${label}/ecc`)) {
  const encapsulationSeed = draw(`${label}/m`);
  const { record, z } =
      hybridEncrypt(plaintext, hybridRecipient, ephemeralDraw, encapsulationSeed, derivation, associatedData);
  const written = derivation.length === 0 && associatedData.length === 0;
  return {
    name,
    plaintext: hex(plaintext),
    ephemeralKeyBytes: hex(ephemeralDraw),
    encapsulationSeed: hex(encapsulationSeed),
    derivation: hex(derivation),
    associatedData: hex(associatedData),
    sharedSecret: hex(z),
    record: b64(record),
    ...(written ? { recordWithKeyId: b64(withKeyId(record, hybridRecipientId)) } : {}),
  };
}

const hybridCases = [
  hybridCase('empty plaintext', plaintexts.empty, 'hybrid/empty'),
  hybridCase('data key', plaintexts.dataKey, 'hybrid/data key'),
  hybridCase('longer plaintext', plaintexts.longer, 'hybrid/longer'),
  hybridCase('derivation and associated data', plaintexts.dataKey, 'hybrid/vectors',
             Buffer.from('hkdf info'), Buffer.from('associated data')),
  hybridCase('shared secret with a leading zero byte', plaintexts.dataKey, 'hybrid/short z', Buffer.alloc(0),
             Buffer.alloc(0),
             searchDraw('hybrid/short z/ecc',
                        (d) => eccKeys(d).ecdh.computeSecret(hybridRecipient.ecc.point)[0] === 0)),
];

// --- output ---------------------------------------------------------------------------------------------------

const output = {
  ies: {
    recipient: {
      drawnKeyBytes: hex(iesRecipientDraw),
      privateKey: b64(iesRecipient.privateKey),
      publicKey: b64(iesRecipient.publicKey),
      keyId: iesRecipientId,
    },
    cases: iesCases,
  },
  hybrid: {
    recipient: {
      eccDrawnKeyBytes: hex(hybridEccDraw),
      mlKemSeed: hex(mlKemSeed),
      privateKey: b64(hybridRecipient.privateKey),
      publicKey: b64(hybridRecipient.publicKey),
      keyId: hybridRecipientId,
    },
    cases: hybridCases,
  },
};
process.stdout.write(JSON.stringify(output, null, 2) + '\n');
