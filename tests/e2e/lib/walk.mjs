// The app's first run walked by a script, as a newcomer would click through it: confirm the settings, let
// the phone read the QR code, type the pairing code, let the phone approve, reach the main page. Each new
// screen is saved as a PNG. Used by the local trial on a machine without a display.

// The elements that tell the screens apart, by data-testid; where the app has renamed one, the older name
// follows, so that the trial works with either build.
export const Screens = {
  settingsConfirmation: ['settings-confirmation-page', 'confirm-settings-page'],
  confirmSettings: ['settings-confirm', 'confirm-save'],
  relayAddress: ['settings-relay'],
  initError: ['init-error'],
  qrDialog: ['qr-dialog'],
  pairingInput: ['pairing-code'],
  qrContinue: ['qr-continue'],
  messageBox: ['message-box'],
  messageBoxText: ['message-box-text'],
  mainPage: ['main-page', 'inbox-page'],
};

// Of each screen's names, the one that is on screen now; a screen that is not shown is left out.
export async function shownScreens(page) {
  const found = await page.evaluate((screens) => Object.fromEntries(Object.entries(screens).map(([key, ids]) => [
    key,
    ids.find((id) => {
      const node = document.querySelector(`[data-testid="${id}"]`);
      return node && node.getClientRects().length > 0;
    }),
  ]).filter(([, id]) => id)), Screens);
  return found;
}

// `phone` is the phone simulator of the trial, approving on its own (--yes).
export async function walkFirstRun(app, phone, { say = () => {}, timeoutMs = 180000 } = {}) {
  let pairingCode;
  phone.process.onLine((line) => {
    const match = line.match(/^PAIRING CODE ([a-z]+)/);
    if (match) pairingCode = match[1];
  });
  const saved = new Set();
  const save = async (name) => {
    if (saved.has(name)) return;
    saved.add(name);
    say(`screen saved: ${await app.screenshot(name)}`);
  };

  const deadline = Date.now() + timeoutMs;
  let typedCode;
  while (Date.now() < deadline) {
    if (!app.process.running) throw new Error(`the app ended (${app.process.describeExit()})`);
    const shown = await shownScreens(app.page).catch(() => ({}));
    if (shown.messageBox) {
      await save('message');
      const text = shown.messageBoxText ? await app.text(shown.messageBoxText).catch(() => '') : '';
      throw new Error(`the app shows a message: ${text}`);
    }
    if (shown.initError) {
      await save('start-up-error');
      throw new Error(`the app could not start: ${await app.text(shown.initError).catch(() => '')}`);
    }
    if (shown.mainPage && !shown.qrDialog) {
      await save('main-page');
      say('reached the main page');
      return;
    }
    if (shown.qrDialog) {
      await save('qr-dialog');
      if (shown.pairingInput && shown.qrContinue && pairingCode && typedCode !== pairingCode) {
        typedCode = pairingCode;
        await save('pairing-code-asked');
        await app.type(shown.pairingInput, pairingCode.toUpperCase());
        await save('pairing-code-typed');
        say(`typed the pairing code ${pairingCode.toUpperCase()}`);
        await app.click(shown.qrContinue);
      }
    } else if (shown.confirmSettings) {
      await save('settings-confirmation');
      say('confirming the settings');
      await app.click(shown.confirmSettings);
    }
    await new Promise((resolve) => setTimeout(resolve, 250));
  }
  await save('timed-out');
  throw new Error(`the main page did not appear within ${timeoutMs / 1000} s`);
}
