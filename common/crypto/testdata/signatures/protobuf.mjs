// The few pieces of the protobuf wire format that the signature records need, written by hand so that the
// vectors share no code with the C++ side.

export function varint(n) {
  const out = [];
  while (n >= 0x80) {
    out.push((n & 0x7f) | 0x80);
    n = Math.floor(n / 128);
  }
  out.push(n);
  return Buffer.from(out);
}

// proto3 leaves out empty bytes fields and zero scalars.
export function bytesField(number, value) {
  if (value.length === 0) return Buffer.alloc(0);
  return Buffer.concat([varint((number << 3) | 2), varint(value.length), value]);
}

export function messageField(number, encoded) {
  return Buffer.concat([varint((number << 3) | 2), varint(encoded.length), encoded]);
}

export function varintField(number, value) {
  if (value === 0) return Buffer.alloc(0);
  return Buffer.concat([varint(number << 3), varint(value)]);
}

// Field number -> last value (a Buffer for length-delimited fields, a number for varints).
export function decode(buffer) {
  const fields = new Map();
  let at = 0;
  const readVarint = () => {
    let value = 0;
    let scale = 1;
    for (;;) {
      const byte = buffer[at++];
      if (byte === undefined) throw new Error('truncated varint');
      value += (byte & 0x7f) * scale;
      if (!(byte & 0x80)) return value;
      scale *= 128;
    }
  };
  while (at < buffer.length) {
    const key = readVarint();
    const number = Math.floor(key / 8);
    const wire = key & 7;
    if (wire === 0) {
      fields.set(number, readVarint());
    } else if (wire === 2) {
      const length = readVarint();
      if (at + length > buffer.length) throw new Error('truncated field');
      fields.set(number, buffer.subarray(at, at + length));
      at += length;
    } else {
      throw new Error('unexpected wire type ' + wire);
    }
  }
  return fields;
}

export function bigFromBytes(bytes) {
  return bytes.length === 0 ? 0n : BigInt('0x' + Buffer.from(bytes).toString('hex'));
}

export function bytesFromBig(value, width) {
  return Buffer.from(value.toString(16).padStart(width * 2, '0'), 'hex');
}

// Minimal big-endian two's complement of a non-negative integer: a leading 0x00 only when the top bit is set.
export function minimalInteger(value) {
  if (value === 0n) return Buffer.from([0]);
  let hex = value.toString(16);
  if (hex.length % 2) hex = '0' + hex;
  const magnitude = Buffer.from(hex, 'hex');
  return magnitude[0] & 0x80 ? Buffer.concat([Buffer.from([0]), magnitude]) : magnitude;
}
