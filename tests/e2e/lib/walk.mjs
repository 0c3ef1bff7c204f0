// The app's first run walked by a script, as a newcomer would click through it: confirm the settings, let
// the phone read the QR code, type the pairing code, let the phone approve, reach the main page. Each new
// screen is saved as a PNG. Used by the local trial on a machine without a display.

// The elements that tell the screens apart, by data-testid.
export const Screens = {
  settingsConfirmation: 'settings-confirmation-page',
  confirmSettings: 'settings-confirm',
  qrDialog: 'qr-dialog',
  pairingInput: 'pairing-code',
  qrContinue: 'qr-continue',
  messageBox: 'message-box',
  messageBoxText: 'message-box-text',
  mainPage: 'main-page',
};

async function visibleTestIds(page) {
  return page.evaluate((ids) => ids.filter((id) => {
    const node = document.querySelector(`[data-testid="${id}"]`);
    return node && node.getClientRects().length > 0;
  }), Object.values(Screens));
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
    const shown = new Set(await visibleTestIds(app.page).catch(() => []));
    if (shown.has(Screens.messageBox)) {
      await save('message');
      const text = await app.text(Screens.messageBoxText).catch(() => '');
      throw new Error(`the app shows a message: ${text}`);
    }
    if (shown.has(Screens.mainPage) && !shown.has(Screens.qrDialog)) {
      await save('main-page');
      say('reached the main page');
      return;
    }
    if (shown.has(Screens.qrDialog)) {
      await save('qr-dialog');
      if (shown.has(Screens.pairingInput) && pairingCode && typedCode !== pairingCode) {
        typedCode = pairingCode;
        await save('pairing-code-asked');
        await app.type(Screens.pairingInput, pairingCode.toUpperCase());
        await save('pairing-code-typed');
        say(`typed the pairing code ${pairingCode.toUpperCase()}`);
        await app.click(Screens.qrContinue);
      }
    } else if (shown.has(Screens.confirmSettings)) {
      await save('settings-confirmation');
      say('confirming the settings');
      await app.click(Screens.confirmSettings);
    }
    await new Promise((resolve) => setTimeout(resolve, 250));
  }
  await save('timed-out');
  throw new Error(`the main page did not appear within ${timeoutMs / 1000} s`);
}
