// The one generic renderer of the window: it draws the view trees that the application sends through the
// web channel with Vue and Vuetify, and sends the events of the drawn elements back as (handler id, value).
// Texts are always text nodes: nothing here turns a text into markup.
import {
  createApp, defineComponent, h, mergeProps, onMounted, onUnmounted, ref, shallowReactive, watch, withDirectives,
} from 'vue';
import { createVuetify } from 'vuetify';
import * as vuetifyComponents from 'vuetify/components';
import 'vuetify/styles';
import '@mdi/font/css/materialdesignicons.css';
import './page.css';

// Plain elements that a tree may use besides Vuetify's components.
const htmlElements = new Set([
  'div', 'span', 'p', 'b', 'strong', 'em', 'i', 'br', 'ul', 'ol', 'li', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6',
  'section', 'header', 'footer', 'small', 'code', 'pre', 'img', 'table', 'thead', 'tbody', 'tr', 'th', 'td',
  // A component's own style rules (the splitter's); its text is a text node, as everywhere.
  'style',
]);

const trees = shallowReactive({});
const state = shallowReactive({ root: null });
let bridge = null;

// A prop must be a plain attribute name: Vue's prefixes that set a DOM property or an attribute directly
// (".innerHTML", "^href") never pass, whatever comes after them.
const plainPropName = /^[A-Za-z][A-Za-z0-9-]*$/;

// Names that could carry markup, script or a way out of the page.
const droppedNames = new Set(['innerhtml', 'outerhtml', 'textcontent', 'innertext', 'href', 'to', 'srcdoc',
  'formaction', 'action']);

function droppedName(name) {
  if (!plainPropName.test(name)) return true;
  const lower = name.toLowerCase();
  return lower.startsWith('on') || droppedNames.has(lower);
}

// Nested values pass to elements too (a menu's contentProps, a list item's props): their keys are filtered
// as the prop names are, at every depth, and an image source is never nested. A value with nothing to drop
// stays the same object, so that Vue finds the prop unchanged.
function safeValue(value) {
  if (value === null || typeof value !== 'object') return value;
  if (Array.isArray(value)) {
    const out = value.map(safeValue);
    return out.every((item, index) => item === value[index]) ? value : out;
  }
  const out = {};
  let same = true;
  for (const [name, nested] of Object.entries(value)) {
    if (droppedName(name) || name.toLowerCase() === 'src') {
      same = false;
      continue;
    }
    out[name] = safeValue(nested);
    same = same && out[name] === nested;
  }
  return same ? value : out;
}

// Props that could carry markup, script or a way out of the page are dropped.
function safeProps(element, props) {
  const out = {};
  for (const [name, value] of Object.entries(props ?? {})) {
    if (droppedName(name)) continue;
    if (name.toLowerCase() === 'src' && !(element === 'img' && typeof value === 'string'
                                          && value.startsWith('data:image/png;base64,'))) {
      continue;
    }
    out[name] = safeValue(value);
  }
  return out;
}

// What travels back for an event: the value of an update, or a small description of a DOM event.
function eventValue(args) {
  const value = args[0];
  if (value instanceof Event) {
    const described = {};
    if ('key' in value) described.key = value.key;
    // A scrolled element says where it is, so that a list draws only the rows in view.
    if (value.type === 'scroll' && value.target instanceof Element) {
      described.scrollTop = value.target.scrollTop;
      described.clientHeight = value.target.clientHeight;
    }
    if ('clientX' in value) {
      described.clientX = value.clientX;
      described.clientY = value.clientY;
      described.button = value.button;
    }
    return described;
  }
  if (value === undefined) return null;
  try {
    return JSON.parse(JSON.stringify(value));
  } catch {
    return null;
  }
}

// The limits that the application states on a file input: how many picked files it reads and how many bytes
// of each. An input that states none gets names and sizes only.
function fileLimits(node) {
  const count = Number(node.p?.['data-max-files']);
  const bytes = Number(node.p?.['data-max-bytes']);
  const valid = (n) => Number.isSafeInteger(n) && n > 0;
  return valid(count) && valid(bytes) ? { count, bytes } : { count: 0, bytes: 0 };
}

function pickedFiles(value) {
  if (value instanceof File) return [value];
  if (Array.isArray(value) && value.length > 0 && value.every((item) => item instanceof File)) return value;
  return null;
}

function toBase64(bytes) {
  let binary = '';
  // In slices: one call with every byte as an argument overflows the stack on larger files.
  for (let start = 0; start < bytes.length; start += 0x8000) {
    binary += String.fromCharCode(...bytes.subarray(start, start + 0x8000));
  }
  return btoa(binary);
}

// One picked file as the application takes it: {name, size, content (base64)}; a file larger than the cap is
// flagged tooLarge and not read, so that the application says so instead of keeping a cut file. At most one
// byte past the cap is read, so a file that grew since it was picked is caught without reading it all.
function readPickedFile(file, cap) {
  const described = { name: file.name, size: file.size };
  if (file.size > cap) return Promise.resolve({ ...described, tooLarge: true });
  return file.slice(0, cap + 1).arrayBuffer().then((buffer) => {
    const bytes = new Uint8Array(buffer);
    if (bytes.length > cap) return { name: file.name, size: bytes.length, tooLarge: true };
    return { name: file.name, size: bytes.length, content: toBase64(bytes) };
  }, () => described);
}

// Picked files: the first ones up to the stated count with their content, any further ones by name and size
// only, so that the application knows how many were picked.
function describePickedFiles(files, limits) {
  return Promise.all(files.map((file, index) => (index < limits.count
    ? readPickedFile(file, limits.bytes) : Promise.resolve({ name: file.name, size: file.size }))));
}

// Sends an event; picked files are read first.
function send(node, id, args, done) {
  const files = pickedFiles(args[0]);
  if (!files) {
    dispatch(id, eventValue(args), done);
    return;
  }
  describePickedFiles(files, fileLimits(node)).then((described) => {
    dispatch(id, args[0] instanceof File ? described[0] : described, done);
  });
}

// The most text one bridge message may carry (WebBridge::MaxEventSize); a longer event goes in pieces of
// half that, which the application puts together again.
const maxMessage = 1 << 20;
const pieceLength = 1 << 19;
let nextTransfer = 1;

function pieces(text) {
  const out = [];
  for (let start = 0; start < text.length;) {
    let end = Math.min(start + pieceLength, text.length);
    // A surrogate pair stays whole: half of one does not survive the trip as text.
    const last = text.charCodeAt(end - 1);
    if (end < text.length && last >= 0xd800 && last <= 0xdbff) end -= 1;
    out.push(text.slice(start, end));
    start = end;
  }
  return out;
}

// The first piece states the whole's length, so that the application can refuse a whole beyond its cap at
// once; the next piece goes when the one before was taken.
function sendPieces(id, text, done) {
  const parts = pieces(text);
  const transfer = nextTransfer++;
  const next = (index, offset) => {
    bridge.dispatchPiece(id, transfer, offset, text.length, parts[index], (accepted) => {
      if (accepted && index + 1 < parts.length) next(index + 1, offset + parts[index].length);
      else done(accepted === true);
    });
  };
  next(0, 0);
}

// The end of the last event in pieces still on its way: events keep their order, so a click sent after a
// long text reaches the application after the whole text.
let transfers = null;

// done(accepted) learns whether the application took the event; a refused one was reported by it.
function dispatch(id, value, done) {
  if (!bridge) return;
  const text = JSON.stringify(value);
  const finish = (accepted) => done && done(accepted === true);
  const sendNow = () => (text.length > maxMessage
    ? new Promise((resolve) => sendPieces(id, text, (accepted) => { finish(accepted); resolve(); }))
    : bridge.dispatch(id, text, finish));
  if (!transfers && text.length <= maxMessage) {
    sendNow();
    return;
  }
  const sent = (transfers ?? Promise.resolve()).then(sendNow);
  transfers = sent;
  sent.then(() => {
    if (transfers === sent) transfers = null;
  });
}

function eventProp(event) {
  if (event.startsWith('update:')) return 'onUpdate:' + event.slice('update:'.length);
  return 'on' + event.charAt(0).toUpperCase() + event.slice(1);
}

// The listeners of a node that a patch left unchanged are the same functions as before, so that Vue finds
// the element's props unchanged and does not draw it again.
const listenersOfNode = new WeakMap();

function listeners(node, skip) {
  if (!skip && listenersOfNode.has(node)) return listenersOfNode.get(node);
  const out = {};
  for (const [event, id] of Object.entries(node.on ?? {})) {
    if (skip && skip.has(event)) continue;
    out[eventProp(event)] = (...args) => send(node, id, args);
  }
  if (!skip) listenersOfNode.set(node, out);
  return out;
}

// An element with two-way bound props keeps what the user typed while the change is on its way, so that an
// older value coming back does not undo keystrokes or move the caret.
const Bound = defineComponent({
  props: { node: Object, extra: Object },
  setup(props) {
    const names = props.node.m;
    const local = ref(Object.fromEntries(names.map((name) => [name, props.node.p?.[name]])));
    let pending = 0;
    for (const name of names) {
      watch(() => props.node.p?.[name], (value) => {
        if (pending === 0) local.value = { ...local.value, [name]: value };
      });
    }
    return () => {
      const node = props.node;
      const skip = new Set(names.map((name) => 'update:' + name));
      const bound = {};
      for (const name of names) {
        bound[name] = local.value[name];
        const id = node.on?.['update:' + name];
        bound[eventProp('update:' + name)] = (value) => {
          local.value = { ...local.value, [name]: value };
          pending += 1;
          send(node, id, [value], (accepted) => {
            pending -= 1;
            // A change the application refused must not stay on screen as if it had been taken.
            if (!accepted && pending === 0) local.value = { ...local.value, [name]: props.node.p?.[name] };
          });
        };
      }
      return drawElement(node, mergeProps(props.extra ?? {}, bound, listeners(node, skip)));
    };
  },
});

const RefView = defineComponent({
  props: { id: Number, extra: Object },
  setup(props) {
    return () => draw(trees[props.id], props.extra);
  },
});

function drawChildren(list) {
  return (list ?? []).map((child) => draw(child));
}

// Focus on mount for an element with the autofocus prop whose component does not take that prop itself (a
// button): the browser's own autofocus attribute only acts once per page load, not in a dialog shown later.
const focusOnMount = {
  mounted(el) {
    el.focus({ preventScroll: true });
  },
};

// Elements without a look of their own that act around a navigation: the window's title (the window takes
// the page's), the keyboard focus, and the address in the location, where an address set from outside opens
// its page.
const PageTitle = defineComponent({
  props: { title: String },
  setup(props) {
    watch(() => props.title, (title) => { if (title) document.title = title; }, { immediate: true });
    return () => null;
  },
});

// Frames to wait for a page whose tree arrives after the navigation's own.
const focusTries = 60;

const FocusOnNavigate = defineComponent({
  props: { selector: String, navigation: Number },
  setup(props) {
    const focusPage = (navigation, tries) => {
      if (navigation !== props.navigation) return;
      const target = document.querySelector(props.selector);
      if (!target) {
        if (tries > 0) requestAnimationFrame(() => focusPage(navigation, tries - 1));
        return;
      }
      // An open dialog keeps the focus it has.
      if (document.querySelector('.v-dialog.v-overlay--active')) return;
      if (!target.hasAttribute('tabindex')) target.setAttribute('tabindex', '-1');
      target.focus({ preventScroll: true });
    };
    watch(() => props.navigation, (navigation) => focusPage(navigation, focusTries),
      { immediate: true, flush: 'post' });
    return () => null;
  },
});

function addressInLocation() {
  try {
    return decodeURIComponent(window.location.hash.replace(/^#\/?/, ''));
  } catch {
    return '';
  }
}

const PageAddress = defineComponent({
  props: { address: String },
  emits: ['navigate'],
  setup(props, { emit }) {
    watch(() => props.address, (address) => {
      window.history.replaceState(null, '', '#/' + encodeURI(address ?? ''));
    }, { immediate: true });
    const opened = () => emit('navigate', addressInLocation());
    onMounted(() => window.addEventListener('hashchange', opened));
    onUnmounted(() => window.removeEventListener('hashchange', opened));
    return () => null;
  },
});

const navigationElements = { PageTitle, FocusOnNavigate, PageAddress };

// An element whose data-scroll-reset value changes goes back to its top: a list that shows new results
// keeps its element, and with it the rows that stay, instead of being built again at its top. Before the
// update, while the layout is still clean: afterwards the scroll would force a layout in the middle of it.
const scrollReset = {
  beforeUpdate(el, binding) {
    if (binding.value !== binding.oldValue) el.scrollTop = 0;
  },
};

// An element whose data-scroll-into-view value ("<request> <top> <bottom>") takes a new request number
// scrolls just far enough to show that band of its table's rows (pixels from the first row) whole, below the
// table's header, which stays in place. After the update: the band may lie in rows that the update added.
function scrollBandIntoView(el, value) {
  const [request, top, bottom] = String(value).split(' ').map(Number);
  if (!request || !Number.isFinite(top) || !Number.isFinite(bottom)) return;
  const body = el.querySelector('tbody');
  const head = el.querySelector('thead');
  const first = body ? body.getBoundingClientRect().top - el.getBoundingClientRect().top + el.scrollTop : 0;
  const header = head ? head.offsetHeight : 0;
  const lowest = first + bottom - el.clientHeight;
  const highest = first + top - header;
  const wanted = Math.min(Math.max(el.scrollTop, lowest), highest);
  if (wanted !== el.scrollTop) el.scrollTop = wanted;
}

const scrollIntoView = {
  mounted(el, binding) {
    scrollBandIntoView(el, binding.value);
  },
  updated(el, binding) {
    if (binding.value !== binding.oldValue) scrollBandIntoView(el, binding.value);
  },
};

const drawnNodes = new WeakSet();

function drawElement(node, extraProps) {
  const element = node.c;
  const props = mergeProps(safeProps(element, node.p), extraProps);
  if (htmlElements.has(element)) {
    const vnode = h(element, props, element === 'img' || element === 'br' ? undefined : drawChildren(node.ch));
    // An element keeps the same directives at every update: Vue pairs them by their place.
    const directives = [];
    if (props['data-scroll-reset'] !== undefined) directives.push([scrollReset, props['data-scroll-reset']]);
    if (props['data-scroll-into-view'] !== undefined) {
      directives.push([scrollIntoView, props['data-scroll-into-view']]);
    }
    return directives.length === 0 ? vnode : withDirectives(vnode, directives);
  }
  const component = navigationElements[element] ?? vuetifyComponents[element];
  if (!component) {
    return h('span', { class: 'text-error' }, `Unknown element ${element}`);
  }
  const focus = props.autofocus === true && !(component.props && 'autofocus' in component.props);
  if (focus) delete props.autofocus;
  const slots = {};
  // A node drawn before is the same as then (a patch keeps the objects of unchanged parts and never changes
  // an object in place): stable slots let Vue skip the component when its props are unchanged too, instead
  // of drawing it again with its whole content whenever the tree around it changes.
  if (drawnNodes.has(node)) slots.$stable = true;
  drawnNodes.add(node);
  if (node.ch) slots.default = () => drawChildren(node.ch);
  for (const [name, content] of Object.entries(node.s ?? {})) {
    // Slot props (an activator's listeners and attributes) go onto the slot's top elements.
    slots[name] = (slotProps) => content.map((child) => draw(child, slotProps?.props));
  }
  const vnode = h(component, props, slots);
  return focus ? withDirectives(vnode, [[focusOnMount]]) : vnode;
}

function draw(node, extraProps) {
  if (node === null || node === undefined) return null;
  if (typeof node === 'string') return node;
  if (typeof node.r === 'number') return h(RefView, { key: 'ref' + node.r, id: node.r, extra: extraProps });
  if (node.m && node.m.length) return h(Bound, { key: node.p?.key, node, extra: extraProps });
  return drawElement(node, mergeProps(extraProps ?? {}, listeners(node)));
}

// The page functions that the application may call, by name; nothing else runs.
const pageFunctions = {
  async clipboardWrite(text) {
    await navigator.clipboard.writeText(String(text));
    return null;
  },
  clipboardWriteFallback(text) {
    const area = document.createElement('textarea');
    area.value = String(text);
    area.setAttribute('readonly', '');
    area.style.position = 'fixed';
    area.style.opacity = '0';
    document.body.appendChild(area);
    area.select();
    const copied = document.execCommand('copy');
    document.body.removeChild(area);
    return copied;
  },
  setCookie(cookie) {
    document.cookie = String(cookie);
    return null;
  },
  getCookie() {
    return document.cookie;
  },
  measureHeight() {
    return document.body.scrollHeight;
  },
  measureWindowSize() {
    return { width: window.innerWidth, height: window.innerHeight };
  },
  addWindowSizeListener() {
    window.addEventListener('resize', () => bridge && bridge.updateWindowSize());
    return null;
  },
  // Offers bytes (base64) as a download under the file name; the page writes nothing itself.
  downloadFile(fileName, base64) {
    const bytes = Uint8Array.from(atob(String(base64)), (c) => c.charCodeAt(0));
    const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    const link = document.createElement('a');
    link.href = url;
    link.download = String(fileName);
    link.click();
    setTimeout(() => URL.revokeObjectURL(url), 1000);
    return null;
  },
  markdownResize() {
    return null;
  },
  delayedMarkdownResize() {
    return null;
  },
};

async function runPageFunction(callId, name, argsJson) {
  const fn = Object.prototype.hasOwnProperty.call(pageFunctions, name) ? pageFunctions[name] : null;
  if (!fn) {
    bridge.callResult(callId, false, JSON.stringify(`The page has no function ${name}.`));
    return;
  }
  try {
    const args = JSON.parse(argsJson);
    const value = await fn(...(Array.isArray(args) ? args : []));
    bridge.callResult(callId, true, JSON.stringify(value ?? null));
  } catch (error) {
    bridge.callResult(callId, false, JSON.stringify(String(error && error.message ? error.message : error)));
  }
}

// A new tree of a component keeps the objects of the parts that equal the old tree's, so that Vue leaves
// those parts alone: a click that changes one field's text does not draw the whole details again.
function keepUnchanged(old, next) {
  if (old === next || typeof old !== 'object' || typeof next !== 'object' || old === null || next === null
      || Array.isArray(old) !== Array.isArray(next)) {
    return next;
  }
  const keys = Object.keys(next);
  let same = keys.length === Object.keys(old).length;
  for (const key of keys) {
    next[key] = keepUnchanged(old[key], next[key]);
    same = same && next[key] === old[key];
  }
  return same ? old : next;
}

let painted = false;
function applyPatch(text) {
  const patch = JSON.parse(text);
  for (const id of patch.removed ?? []) delete trees[id];
  for (const [id, tree] of Object.entries(patch.trees ?? {})) trees[id] = keepUnchanged(trees[id], tree);
  if (typeof patch.root === 'number') state.root = patch.root;
  if (!painted && state.root !== null && trees[state.root]) {
    painted = true;
    // A message posted from the frame's animation callback arrives once that frame is painted; a second
    // animation callback would wait a whole frame more.
    requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => bridge.painted();
      channel.port2.postMessage(null);
    });
  }
}

const Root = defineComponent({
  setup() {
    return () => (state.root === null ? null : h(RefView, { id: state.root }));
  },
});

const vuetify = createVuetify({
  components: vuetifyComponents,
  theme: {
    defaultTheme: 'tavri',
    themes: {
      tavri: {
        dark: false,
        colors: {
          primary: '#512BDF',
          secondary: '#2B0B98',
          background: '#F4F1FE',
          surface: '#FFFFFF',
          error: '#B3261E',
        },
      },
      tavriDark: {
        dark: true,
        colors: { primary: '#B39DFF', secondary: '#7C5CFF', background: '#1A1130', surface: '#241A3D' },
      },
    },
  },
  defaults: {
    VBtn: { style: 'text-transform: none; letter-spacing: normal;' },
    // A field's clear button grows in and out as the field fills and empties; its animation reads the
    // page's layout at once, which on the first letter typed into the search costs a whole layout of the
    // list being replaced. It appears and goes at once instead.
    'expand-x-transition': { disabled: true },
  },
});

createApp(Root).use(vuetify).mount('#app');

new QWebChannel(qt.webChannelTransport, (channel) => {
  bridge = channel.objects.bridge;
  bridge.patch.connect(applyPatch);
  bridge.pageCall.connect(runPageFunction);
  bridge.ready();
});

// The page's own window.close() closes the application's window, as the window's close button does.
window.close = () => {
  if (bridge) bridge.closeWindow();
};
