// Bundles the page into one folder for the application's resources: index.html, app.js, app.css, the icon
// fonts and web.qrc, which lists them. Usage: node build.mjs <output folder>
import { build } from 'esbuild';
import { copyFileSync, mkdirSync, readdirSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const out = resolve(process.argv[2] ?? join(here, 'dist'));
mkdirSync(out, { recursive: true });

await build({
  entryPoints: { app: join(here, 'src', 'main.js') },
  bundle: true,
  minify: true,
  target: 'chrome102',
  format: 'iife',
  outdir: out,
  assetNames: '[name]',
  loader: { '.woff2': 'file', '.woff': 'file', '.ttf': 'file', '.eot': 'file' },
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
