// Writes AES-GCM ciphertexts and a key id made with Node's own crypto, independent of our C++ code:
//   node make-crypto-vectors.js > crypto-vectors.json
// Inputs are fixed so that the output never changes; only Node's built-in modules are used.
'use strict';
const crypto = require('crypto');

function varint(n) {
  const out = [];
  while (n >= 0x80) {
    out.push((n & 0x7f) | 0x80);
    n = Math.floor(n / 128);
  }
  out.push(n);
  return Buffer.from(out);
}

// Length-delimited protobuf field (wire type 2).
function bytesField(number, value) {
  return Buffer.concat([varint((number << 3) | 2), varint(value.length), value]);
}

function varintField(number, value) {
  return Buffer.concat([varint(number << 3), varint(value)]);
}

function seal(key, nonce, plaintext, aad) {
  const cipher = crypto.createCipheriv(`aes-${key.length * 8}-gcm`, key, nonce, { authTagLength: 16 });
  if (aad) cipher.setAAD(aad);
  return Buffer.concat([cipher.update(plaintext), cipher.final(), cipher.getAuthTag()]);
}

function fill(length, start) {
  return Buffer.from(Array.from({ length }, (_, i) => (start + i * 7) & 0xff));
}

// The older framing: a 16-byte nonce, then ciphertext and tag; the container leaves its algorithm field (0) out.
function obsoleteVector(name, key, plaintext) {
  const nonce = fill(16, 0xa0);
  const framing = Buffer.concat([nonce, seal(key, nonce, plaintext)]);
  return {
    name,
    key: key.toString('hex'),
    plaintext: plaintext.toString('hex'),
    container: bytesField(2, framing).toString('base64'),
  };
}

// The older framing read with associated data: as many leading bytes as the associated data is long are skipped.
function obsoleteVectorWithAd(name, key, plaintext, aad) {
  const nonce = fill(16, 0xc0);
  const framing = Buffer.concat([fill(aad.length, 0x77), nonce, seal(key, nonce, plaintext, aad)]);
  return {
    name,
    key: key.toString('hex'),
    plaintext: plaintext.toString('hex'),
    associatedData: aad.toString('hex'),
    framing: framing.toString('hex'),
  };
}

// The id of a public key: URL-safe base64 (padding kept) of a CryptoHash record (algorithm 310, SHA3-256) of the
// key record's encoding.
function keyIdVector(keyAlgo, keyBytes, usages) {
  const parts = [varintField(1, keyAlgo), varintField(2, 3), bytesField(3, keyBytes)];
  if (usages.length > 0) parts.push(bytesField(4, Buffer.concat(usages.map(varint))));
  const record = Buffer.concat(parts);
  const digest = crypto.createHash('sha3-256').update(record).digest();
  const hashRecord = Buffer.concat([varintField(1, 310), bytesField(2, digest)]);
  return {
    keyAlgo,
    keyBytes: keyBytes.toString('hex'),
    usages,
    id: hashRecord.toString('base64').replace(/\+/g, '-').replace(/\//g, '_'),
  };
}

// The current container: algorithm 2 around an AesGcmBytes record (nonce, tag length, ciphertext with tag).
function currentVector(name, key, plaintext, aad) {
  const nonce = fill(12, 0x30);
  const inner = Buffer.concat([bytesField(2, nonce), varintField(3, 16), bytesField(10, seal(key, nonce, plaintext, aad))]);
  return {
    name,
    key: key.toString('hex'),
    plaintext: plaintext.toString('hex'),
    associatedData: aad.toString('hex'),
    container: Buffer.concat([varintField(1, 2), bytesField(2, inner)]).toString('base64'),
  };
}

const key256 = fill(32, 0x11);
const key128 = fill(16, 0x42);
const text = Buffer.from('An item secret sealed by an older client.', 'utf8');

const vectors = {
  obsolete: [
    obsoleteVector('aes-256', key256, text),
    obsoleteVector('aes-128', key128, text),
    obsoleteVector('empty plaintext', key256, Buffer.alloc(0)),
  ],
  obsoleteWithAssociatedData: [obsoleteVectorWithAd('aes-256', key256, text, Buffer.from('header', 'utf8'))],
  current: [
    currentVector('with associated data', key256, text, Buffer.from('folder key record', 'utf8')),
    currentVector('large plaintext', key256, fill(300, 0x05), Buffer.alloc(0)),
  ],
  keyIds: [keyIdVector(1, fill(70, 0x09), []), keyIdVector(5, fill(40, 0xee), [0, 0])],
};

process.stdout.write(JSON.stringify(vectors, null, 2) + '\n');
