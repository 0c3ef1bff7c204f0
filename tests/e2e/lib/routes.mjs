// Pages by their addresses: no control opens the sample pages, so the tests set the address in the web view's
// location, which the app follows as it would a link.
export async function openByAddress(app, address, page) {
  await app.page.evaluate((a) => { window.location.hash = `#/${a}`; }, address);
  if (page) await app.find(page, { visible: false });
}

// The document's title, once it names the page.
export async function waitForTitle(app, pattern, { timeoutMs = 5000 } = {}) {
  await app.page.waitForFunction((source) => new RegExp(source).test(document.title), { timeout: timeoutMs,
    polling: 50 }, pattern.source);
  return app.page.evaluate(() => document.title);
}
