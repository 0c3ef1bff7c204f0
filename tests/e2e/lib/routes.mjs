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

// The title of the app's own window (not the page's document), once it matches: with remote debugging on, the
// app prints each new window title as a line.
export async function waitForWindowTitle(app, pattern, { timeoutMs = 5000 } = {}) {
  const deadline = Date.now() + timeoutMs;
  let title;
  for (;;) {
    const lines = app.process.lines.filter((line) => line.startsWith("The window's title: "));
    title = lines.at(-1)?.slice("The window's title: ".length);
    if (title !== undefined && pattern.test(title)) return title;
    if (Date.now() > deadline) throw new Error(`The window's title is ${title}, not ${pattern}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}
