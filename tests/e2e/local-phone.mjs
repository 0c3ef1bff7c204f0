// The local trial behind `bash scripts/app.sh --local-phone`: the app with a relay double on loopback and a
// simulated phone, in a home of its own under the build folder, so that a newcomer can pair and approve
// without a real relay or phone and without touching their own settings or vault.
//
// With a display the app's window opens; the phone watches the window through the web engine's remote
// debugging (on loopback, turned on for this trial only) as a camera would, reads each QR code with
// zbarimg, prints the pairing code to type into the dialog, and asks y/n here for every approval (--yes
// approves all). The trial ends when the window is closed. Without a display the app runs offscreen and the
// trial walks first run, pairing and main page itself, saving a PNG of each screen.
import fs from 'node:fs/promises';
import path from 'node:path';
import readline from 'node:readline';

import { App } from './lib/app.mjs';
import { Home } from './lib/home.mjs';
import { buildDir } from './lib/paths.mjs';
import { killAll } from './lib/process.mjs';
import { startPhone } from './lib/phone.mjs';
import { readQrCodes } from './lib/qr.mjs';
import { startRelay } from './lib/relay.mjs';
import { Screens, shownScreens, walkFirstRun } from './lib/walk.mjs';

const args = process.argv.slice(2);
const unknown = args.filter((arg) => arg !== '--yes');
if (unknown.length > 0) {
  console.error(`local-phone: unknown option ${unknown[0]} (only --yes)`);
  process.exit(2);
}
const hasDisplay = !!(process.env.DISPLAY || process.env.WAYLAND_DISPLAY);
const approveAll = args.includes('--yes') || !hasDisplay;
// The trial's own test moves it to a folder of its own.
const trialDir = process.env.TAVRI_TRIAL_DIR || path.join(buildDir, 'local-phone');
const stamp = new Date().toISOString().replace(/[:.]/g, '-').replace(/Z$/, '');
const screensDir = path.join(trialDir, `screens-${stamp}`);

const say = (text) => console.log(`trial: ${text}`);

// The trial's settings point at this run's relay double; everything else the user chose in an earlier trial
// stays. The app takes an existing settings file as confirmed, so on the very first trial there is none: the
// welcome page shows, and the trial fills in the relay double's address there (fillRelayOnWelcomePage). A
// settings file that cannot be read is put aside, so that the trial starts as on a new machine. True when
// the welcome page is to come.
async function pointSettingsAt(home, relayUrl) {
  let settings;
  try {
    settings = JSON.parse(await fs.readFile(home.settingsFile, 'utf8'));
  } catch (error) {
    if (error.code === 'ENOENT') return true;
    await fs.rename(home.settingsFile, `${home.settingsFile}.unreadable`);
    say(`the trial's settings could not be read; kept as ${home.settingsFile}.unreadable`);
    return true;
  }
  if (!settings || typeof settings !== 'object' || Array.isArray(settings)) {
    await fs.rename(home.settingsFile, `${home.settingsFile}.unreadable`);
    return true;
  }
  await home.writeSettingsText(JSON.stringify(
    { ...settings, TunnelServerDomain: null, TunnelServerUri: relayUrl }, null, 2));
  return false;
}

// The welcome page offers the built-in relay, which does not exist on this machine: put the relay double's
// address in its place, as a newcomer would be told to.
async function fillRelayOnWelcomePage(app, relayUrl) {
  const [field] = Screens.relayAddress;
  await app.find(field, { timeoutMs: 30000 });
  await app.type(field, relayUrl);
  say(`filled in the local relay's address ${relayUrl} on the welcome page`);
}

// Shows what the phone reports, in words for a person.
function narratePhone(line, onApprovalAsked) {
  let match;
  if ((match = line.match(/^PAIRING CODE ([a-z]+)/))) {
    console.log(`\n    phone: pairing code  ${match[1].toUpperCase()}  <- type it into the app's QR dialog\n`);
  } else if ((match = line.match(/^APPROVE\? #(\d+) (.*) \[y\/n\]$/))) {
    onApprovalAsked(match[1], match[2]);
  } else if (line.startsWith('QR READ')) {
    console.log('    phone: read the QR code in the app\'s window');
  } else if (line.startsWith('PHONE READY')) {
    console.log(`    phone: ready${line.includes('(new phone)') ? ', not paired yet' : ', same phone as before'}`);
  } else {
    console.log(`    phone: ${line}`);
  }
}

// The phone's camera: screenshots of the window, each new QR code handed to the phone. Runs until stopped.
// With keepPictures, the picture of each code read joins the saved screens (the dialog turns to the pairing
// code so soon after that the walk would not see it).
function startCamera(app, phone, { keepPictures = false } = {}) {
  let stopped = false;
  let lastCode;
  const scanFile = path.join(trialDir, 'camera.png');
  const done = (async () => {
    while (!stopped && app.process.running) {
      try {
        // Pictures are taken only while a QR dialog is open; the rest of the time there is nothing to read.
        if (!(await shownScreens(app.page)).qrDialog) {
          lastCode = undefined;
          await new Promise((resolve) => setTimeout(resolve, 300));
          continue;
        }
        await app.page.screenshot({ path: scanFile });
        const [code] = await readQrCodes(scanFile);
        if (code && code !== lastCode) {
          lastCode = code;
          phone.process.send(`qr ${code}`);
          if (keepPictures) {
            const kept = await app.nextScreenshotPath('qr-code');
            await fs.copyFile(scanFile, kept);
            say(`screen saved: ${kept}`);
          }
        }
      } catch {
        // The page may be between two renderings, or the app closing; the next look decides.
      }
      await new Promise((resolve) => setTimeout(resolve, 500));
    }
  })();
  return { stop: () => { stopped = true; return done; } };
}

// y/n answers typed here go to the phone's pending approval.
function answerApprovalsFromTerminal(phone) {
  let pending;
  const terminal = readline.createInterface({ input: process.stdin });
  terminal.on('line', (line) => {
    const answer = line.trim().toLowerCase();
    if (!pending) {
      if (answer) console.log('    phone: nothing to approve right now');
      return;
    }
    if (!['y', 'yes', 'n', 'no'].includes(answer)) {
      process.stdout.write('    phone: answer y or n: ');
      return;
    }
    pending = undefined;
    phone.process.send(answer[0]);
  });
  return {
    ask(number, summary) {
      pending = number;
      process.stdout.write(`\n    phone: approve request #${number} (${summary})? [y/n] `);
    },
    close: () => terminal.close(),
  };
}

async function main() {
  const home = await new Home(path.join(trialDir, 'home')).create();
  say(`the app's home for this trial is ${home.dir} (your own settings and vault are not used)`);
  const relay = await startRelay();
  say(`relay double on ${relay.url}`);
  const welcomePage = await pointSettingsAt(home, relay.url);

  const phone = await startPhone({ stateDir: path.join(trialDir, 'phone'), approveAll });
  const terminal = hasDisplay && !approveAll ? answerApprovalsFromTerminal(phone) : undefined;
  phone.process.onLine((line) => narratePhone(line, (n, s) => terminal?.ask(n, s)));
  narratePhone(phone.process.lines[0] ?? '', () => {});

  say(hasDisplay ? 'starting the app in its window' : 'no display: starting the app offscreen');
  const app = await App.start({ home, resultsDir: screensDir, offscreen: !hasDisplay, startTimeoutMs: 60000 });
  say(`the phone's camera looks at the window through remote debugging on 127.0.0.1:${app.port} (this trial only)`);
  const camera = startCamera(app, phone, { keepPictures: !hasDisplay });
  // Ctrl-C reaches the app as well, which closes its window and saves its state: let it finish first.
  process.once('SIGINT', () => {
    say('interrupted: closing the app');
    app.close().finally(async () => {
      await killAll();
      process.exit(130);
    });
  });
  try {
    if (welcomePage) await fillRelayOnWelcomePage(app, relay.url);
    if (hasDisplay) {
      if (welcomePage) say('press "Save and continue" in the window.');
      say('when the QR dialog shows, the phone reads it from the window; type the pairing code it prints.');
      say('close the window to end the trial.');
      await app.process.exited;
    } else {
      await walkFirstRun(app, phone, { say });
      await app.close();
      say(`done; the screens are in ${screensDir}`);
    }
  } finally {
    await camera.stop();
    terminal?.close();
  }
}

main().then(async () => {
  await killAll();
  process.exit(0);
}, async (error) => {
  console.error(`trial: failed: ${error.message}`);
  if (await fs.access(screensDir).then(() => true, () => false)) {
    console.error(`trial: the screens up to the failure are in ${screensDir}`);
  }
  await killAll();
  process.exit(1);
});
