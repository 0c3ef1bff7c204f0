// Reads QR codes from images with zbarimg, as a phone's camera reads the screen.
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';

const run = promisify(execFile);

// The texts of the QR codes in the PNG file; none when the image shows no code.
export async function readQrCodes(pngPath) {
  try {
    const { stdout } = await run('zbarimg', ['--raw', '-q', '-Sdisable', '-Sqrcode.enable', pngPath]);
    return stdout.split('\n').filter((line) => line.length > 0);
  } catch (error) {
    // zbarimg ends with status 4 when it finds no code.
    if (error.code === 4) return [];
    throw error;
  }
}
