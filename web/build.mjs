// Bundles the page into one folder for the application's resources: index.html, app.js, app.css, the icon
// font and web.qrc, which lists them. Usage: node build.mjs <output folder>
import { build } from 'esbuild';
import { copyFileSync, existsSync, mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const out = resolve(process.argv[2] ?? join(here, 'dist'));
// A folder of an earlier build may hold files that this one no longer makes.
rmSync(out, { recursive: true, force: true });
mkdirSync(out, { recursive: true });

// An entry names its folder as parentPath from Node 20.12 on and as path before; Node 24 dropped path.
function sourceFiles(folder, pattern) {
  return readdirSync(folder, { recursive: true, withFileTypes: true })
    .filter((entry) => entry.isFile() && pattern.test(entry.name))
    .map((entry) => join(entry.parentPath ?? entry.path, entry.name));
}

// The icons that the page can show: those that the application names (in its sources) and those that
// Vuetify's own controls use. The icon font's style sheet has a rule for each of its 7,000 icons; the page
// keeps those of these only.
function iconNames() {
  const names = new Set();
  const sources = [join(here, 'node_modules', 'vuetify', 'lib', 'iconsets', 'mdi.mjs'),
    ...sourceFiles(join(here, '..', 'app'), /\.(cpp|h)$/), ...sourceFiles(join(here, 'src'), /\.(js|css)$/)];
  for (const file of sources) {
    for (const [name] of readFileSync(file, 'utf8').matchAll(/mdi-[a-z0-9-]+/g)) names.add(name);
  }
  return names;
}

// The web engine reads woff2; the icon font's other three formats would only make the application larger.
function leanIconStyleSheet(css, path, used) {
  const woff2 = css.match(/url\("([^"]*\.woff2)[^"]*"\) format\("woff2"\)/);
  if (!woff2) throw new Error(`No woff2 font in ${path}`);
  const fontFace = css.match(/@font-face\s*{[^}]*}/)[0];
  const lean = fontFace.replace(/(\s*src:[^;]*;)+/, `\n  src: url("${woff2[1]}") format("woff2");`);
  return css.replace(fontFace, lean).replace(/\.(mdi-[a-z0-9-]+)::before\s*{\s*content:[^}]*}\s*/g,
    (rule, name) => (used.has(name) ? rule : ''));
}

// The Vuetify components that the application's view trees name: the page imports all of Vuetify's
// components by name, and the bundle keeps these only (with what they use themselves), which takes a third
// off the script that the page parses at start and the other components' style sheets.
function componentNames() {
  const names = new Set(['VApp']);
  for (const file of sourceFiles(join(here, '..', 'app'), /\.(cpp|h)$/)) {
    for (const [, name] of readFileSync(file, 'utf8').matchAll(/"(V[A-Z][A-Za-z]*)"/g)) names.add(name);
  }
  return [...names].sort();
}

// Each Vuetify component's folder, by the component's name.
function componentFolders() {
  const root = join(here, 'node_modules', 'vuetify', 'lib', 'components');
  const folders = new Map();
  for (const folder of readdirSync(root, { withFileTypes: true }).filter((entry) => entry.isDirectory())) {
    const index = join(root, folder.name, 'index.mjs');
    if (!existsSync(index)) continue;
    for (const [, list] of readFileSync(index, 'utf8').matchAll(/export\s*{([^}]*)}/g)) {
      for (const name of list.split(',').map((part) => part.trim().split(/\s+as\s+/).pop())) {
        if (name) folders.set(name, folder.name);
      }
    }
  }
  return folders;
}

const usedComponentsOnly = {
  name: 'used-components-only',
  setup(builder) {
    builder.onResolve({ filter: /^vuetify\/components$/ }, (args) => (args.importer.endsWith(join('src', 'main.js'))
      ? { path: 'used-components', namespace: 'tavri' } : undefined));
    // From each component's own folder: the whole collection would bring every component's style sheet.
    builder.onLoad({ filter: /^used-components$/, namespace: 'tavri' }, () => {
      // A quoted text that merely looks like a component's name is not one: it is left out.
      const folders = componentFolders();
      const used = componentNames().filter((name) => folders.has(name));
      const lines = used.map((name) => `export { ${name} } from 'vuetify/components/${folders.get(name)}';`);
      return { contents: lines.join('\n'), resolveDir: here, loader: 'js' };
    });
  },
};

const leanIcons = {
  name: 'lean-icons',
  setup(builder) {
    builder.onLoad({ filter: /materialdesignicons\.css$/ }, (args) => ({
      contents: leanIconStyleSheet(readFileSync(args.path, 'utf8'), args.path, iconNames()),
      loader: 'css',
    }));
  },
};

await build({
  entryPoints: { app: join(here, 'src', 'main.js') },
  bundle: true,
  minify: true,
  target: 'chrome102',
  format: 'iife',
  outdir: out,
  assetNames: '[name]',
  loader: { '.woff2': 'file' },
  plugins: [usedComponentsOnly, leanIcons],
  define: {
    __VUE_OPTIONS_API__: 'false',
    __VUE_PROD_DEVTOOLS__: 'false',
    __VUE_PROD_HYDRATION_MISMATCH_DETAILS__: 'false',
  },
  logLevel: 'warning',
});
copyFileSync(join(here, 'index.html'), join(out, 'index.html'));

const files = readdirSync(out).filter((name) => name !== 'web.qrc').sort();
const entries = files.map((name) => `    <file>${name}</file>`).join('\n');
writeFileSync(join(out, 'web.qrc'), `<RCC>\n  <qresource prefix="/web">\n${entries}\n  </qresource>\n</RCC>\n`);
