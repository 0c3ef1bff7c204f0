// Looks for texts in the memory of a running process, as someone who may read it would: every readable
// mapping that can hold what the process made at run time (read-only mappings of files hold only the files),
// read through /proc/<pid>/mem. Reading another process's memory needs root or the right to trace it.
import fs from 'node:fs/promises';

const chunkBytes = 16 * 1024 * 1024;

// The mappings worth reading: [{ start, end, name }].
async function mappings(pid) {
  const text = await fs.readFile(`/proc/${pid}/maps`, 'utf8');
  const out = [];
  for (const line of text.split('\n')) {
    const match = /^([0-9a-f]+)-([0-9a-f]+) (\S{4}) \S+ \S+ (\d+)\s*(.*)$/.exec(line);
    if (!match) continue;
    const [, start, end, perms, inode, name] = match;
    if (perms[0] !== 'r' || name === '[vvar]' || name === '[vsyscall]') continue;
    if (inode !== '0' && perms[1] !== 'w') continue;
    out.push({ start: parseInt(start, 16), end: parseInt(end, 16), name });
  }
  return out;
}

// How often each needle (a Buffer) occurs in the process's memory: { name: count }.
export async function countInMemory(pid, needles) {
  const counts = Object.fromEntries(Object.keys(needles).map((name) => [name, 0]));
  const longest = Math.max(...Object.values(needles).map((needle) => needle.length));
  const handle = await fs.open(`/proc/${pid}/mem`, 'r');
  const buffer = Buffer.alloc(chunkBytes + longest);
  try {
    for (const { start, end } of await mappings(pid)) {
      // Chunks overlap by one needle's length less one byte, so that a text across a boundary is found once.
      for (let at = start; at < end; at += chunkBytes) {
        const length = Math.min(chunkBytes + longest - 1, end - at);
        let read = 0;
        try {
          ({ bytesRead: read } = await handle.read(buffer, 0, length, at));
        } catch {
          continue;
        }
        const view = buffer.subarray(0, read);
        for (const [name, needle] of Object.entries(needles)) {
          // A match that starts in the overlap is counted by the next chunk.
          const limit = Math.min(read, chunkBytes);
          for (let index = view.indexOf(needle); index !== -1 && index < limit;
            index = view.indexOf(needle, index + 1)) {
            counts[name] += 1;
          }
        }
      }
    }
  } finally {
    await handle.close();
  }
  return counts;
}

// The needles for a text: its UTF-8 and its UTF-16 bytes.
export function textNeedles(name, text) {
  return { [`${name} (UTF-8)`]: Buffer.from(text, 'utf8'), [`${name} (UTF-16)`]: Buffer.from(text, 'utf16le') };
}
