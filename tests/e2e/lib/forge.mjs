// Forged bridge traffic, as a hostile script in the page could send it: raw web channel messages to the
// application's bridge object past the page's own renderer, and forged patches to the page's renderer.
const signalType = 1;
const invokeMethod = 6;
const response = 10;

// Hooks the page's web channel transport (once per page load): answers to forged calls are taken out before
// the page's own channel sees them, and every patch that passes is recorded, so that a test knows the
// handler ids and trees on screen.
export async function installForger(page) {
  const installed = await page.evaluate((types) => {
    if (window.forger) return false;
    const transport = qt.webChannelTransport;
    const pageHandler = transport.onmessage;
    const waiting = new Map();
    const forger = { trees: {}, root: null, patchSignal: null, nextId: 1e9, sent: [] };
    // What the page's own channel sends, for a test that checks what reached the application.
    const pageSend = transport.send;
    transport.send = (message) => {
      forger.sent.push(message);
      pageSend.call(transport, message);
    };
    const record = (data) => {
      if (data.type !== types.signal || typeof data.args?.[0] !== 'string') return;
      try {
        const patch = JSON.parse(data.args[0]);
        if (!patch.trees) return;
        forger.patchSignal = data.signal;
        forger.lastPatch = Date.now();
        for (const id of patch.removed ?? []) delete forger.trees[id];
        Object.assign(forger.trees, patch.trees);
        if (typeof patch.root === 'number') forger.root = patch.root;
      } catch {
        // Not a patch.
      }
    };
    transport.onmessage = (message) => {
      const data = typeof message.data === 'string' ? JSON.parse(message.data) : message.data;
      if (data.type === types.response && waiting.has(data.id)) {
        waiting.get(data.id)(data.data);
        waiting.delete(data.id);
        return;
      }
      record(data);
      pageHandler.call(transport, message);
    };
    forger.invoke = (method, args) => {
      const id = forger.nextId++;
      return new Promise((resolve) => {
        waiting.set(id, resolve);
        pageSend.call(transport, JSON.stringify({ type: types.invoke, object: 'bridge', method, args, id }));
      });
    };
    forger.patch = (patch) => pageHandler.call(transport, {
      data: JSON.stringify({ type: types.signal, object: 'bridge', signal: forger.patchSignal,
        args: [JSON.stringify(patch)] }),
    });
    window.forger = forger;
    return true;
  }, { signal: signalType, invoke: invokeMethod, response });
  if (!installed) return;
  // The application sends every tree again to a page that says it is ready, and then draws the root once
  // more; the hook records them, and a forged tree is drawn only after that.
  await page.evaluate(() => window.forger.invoke('ready', []));
  await page.waitForFunction(() => window.forger.root !== null && Date.now() - window.forger.lastPatch > 500,
    { timeout: 5000, polling: 100 });
}

// Calls a method of the bridge by name and resolves with its return value.
export async function forgeCall(page, method, args) {
  await installForger(page);
  return page.evaluate((m, a) => window.forger.invoke(m, a), method, args);
}

// The handler id of an event of the element with that test id in the trees on screen; null when none.
export async function handlerIdOf(page, testId, event) {
  await installForger(page);
  return page.evaluate((id, name) => {
    const search = (node) => {
      if (!node || typeof node !== 'object') return null;
      if (node.p?.['data-testid'] === id && node.on?.[name] !== undefined) return node.on[name];
      for (const child of [...(node.ch ?? []), ...Object.values(node.s ?? {}).flat()]) {
        const found = search(child);
        if (found !== null) return found;
      }
      return null;
    };
    for (const tree of Object.values(window.forger.trees)) {
      const found = search(tree);
      if (found !== null) return found;
    }
    return null;
  }, testId, event);
}

// Draws the node as a further child of the root tree, as a forged patch to the page's renderer.
export async function forgeNode(page, node) {
  await installForger(page);
  await page.evaluate((extra) => {
    const { forger } = window;
    const root = forger.trees[forger.root];
    const tree = { ...root, ch: [...(root.ch ?? []), extra] };
    forger.trees[forger.root] = tree;
    forger.patch({ trees: { [forger.root]: tree }, removed: [] });
  }, node);
}

// The events that the page's own renderer sent in pieces since the forger was installed, put together:
// [{ handlerId, text }].
export async function eventsSentInPieces(page) {
  return page.evaluate(() => {
    const transfers = new Map();
    for (const message of window.forger.sent) {
      const data = JSON.parse(message);
      const args = data.args ?? [];
      if (data.type !== 6 || args.length !== 5 || typeof args[4] !== 'string') continue;
      const [handlerId, transfer, offset, total, piece] = args;
      const entry = transfers.get(transfer) ?? { handlerId, total, text: '' };
      if (entry.text.length === offset) entry.text += piece;
      transfers.set(transfer, entry);
    }
    return [...transfers.values()].filter((entry) => entry.text.length === entry.total)
      .map(({ handlerId, text }) => ({ handlerId, text }));
  });
}
