// Steps that the data pages' browser tests share: reaching a page through the menus, closing the boxes,
// watching the busy pop-over.
import assert from 'node:assert/strict';

import { answerDialog } from './vault.mjs';

// Opens a page through the app bar's menu (export, import, open-all) or the drawer (backup, restore, about).
export async function openFromMenu(app, entry) {
  await app.click('app-menu');
  await settle(app, entry);
  await app.click(entry);
}

// Waits until the element has stopped moving (a menu or drawer opening), so that a click lands on it.
export async function settle(app, testId) {
  await app.find(testId);
  await app.page.waitForFunction(async (id) => {
    const place = () => JSON.stringify(document.querySelector(`[data-testid="${id}"]`)?.getBoundingClientRect());
    const first = place();
    await new Promise((r) => setTimeout(r, 120));
    return first === place();
  }, { timeout: 5000, polling: 50 }, testId);
}

// `group`: the toggle of a closed group of the drawer that holds the entry.
export async function openFromDrawer(app, entry, { group } = {}) {
  await app.click('drawer-toggle');
  if (group) {
    await settle(app, group);
    const shown = await app.page.$eval(`[data-testid="${entry}"]`, (n) => n.getClientRects().length > 0)
      .catch(() => false);
    if (!shown) await app.click(group);
  }
  await settle(app, entry);
  await app.click(entry);
  await closeDrawer(app);
}

// The drawer stays open after a page change; a click beside it closes it, as a user would.
export async function closeDrawer(app) {
  const scrim = await app.page.$('.v-navigation-drawer__scrim');
  if (scrim) await scrim.click().catch(() => {});
  // The scrim fades out after the drawer; until it has gone it takes the clicks meant for the page.
  await app.page.waitForFunction(() => !document.querySelector('.v-navigation-drawer--active')
    && !document.querySelector('.v-navigation-drawer__scrim'), { timeout: 5000, polling: 50 });
}

// The open box's title and text; the box is then closed with its OK button.
export async function takeBox(app) {
  await app.find('message-box');
  const title = await app.text('message-box-title');
  const text = await app.text('message-box-text');
  await answerDialog(app);
  return { title, text };
}

// Starts watching the busy pop-over in the page: when it appears and goes, and whether a click sent to the
// C++ side while it shows comes back as a new drawing (the window responds while the work runs).
export async function watchBusy(app, { probe } = {}) {
  await app.page.evaluate((probeId) => {
    const log = { shown: 0, hidden: 0, probeSent: 0, probeAnswered: 0 };
    window.__busy = log;
    const busy = () => document.querySelector('[data-testid="busy-message"]');
    const check = () => {
      const now = performance.now();
      if (busy() && !log.shown) {
        log.shown = now;
        if (probeId) {
          const target = document.querySelector(`[data-testid="${probeId}"]`);
          log.probeSent = now;
          const before = document.querySelector('.v-navigation-drawer--active');
          if (target && !before) target.click();
        }
      }
      if (log.probeSent && !log.probeAnswered && document.querySelector('.v-navigation-drawer--active')) {
        log.probeAnswered = now;
      }
      if (log.shown && !busy() && !log.hidden) log.hidden = now;
    };
    new MutationObserver(check).observe(document.body, { childList: true, subtree: true, attributes: true });
  }, probe ?? null);
}

export async function busyLog(app) {
  return app.page.evaluate(() => window.__busy);
}

// The busy pop-over showed and went away; with a probe, the window answered while it showed.
export async function assertBusyShown(app, { probe = false, minMs = 0 } = {}) {
  await app.page.waitForFunction(() => window.__busy?.hidden > 0, { timeout: 60000, polling: 50 });
  const log = await busyLog(app);
  assert.ok(log.shown > 0, 'the busy pop-over showed');
  assert.ok(log.hidden - log.shown >= minMs, `the work ran ${Math.round(log.hidden - log.shown)} ms`);
  if (probe) {
    assert.ok(log.probeAnswered > 0 && log.probeAnswered < log.hidden,
      `the window answered a click while busy: ${JSON.stringify(log)}`);
  }
  return log;
}

// A screenshot of the open box once its opening animation has ended.
export async function boxShot(app, name) {
  await app.find('message-box');
  await app.page.waitForFunction(() => {
    const content = document.querySelector('.v-overlay--active .v-overlay__content');
    return content && getComputedStyle(content).opacity === '1'
      && !content.className.includes('-enter-active');
  }, { timeout: 5000, polling: 50 });
  return app.screenshot(name);
}
