// Bundles the page into one folder for the application's resources: index.html, app.js, app.css, the icon
// font and web.qrc, which lists them. Usage: node build.mjs <output folder>
import { build } from 'esbuild';
import { copyFileSync, mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const out = resolve(process.argv[2] ?? join(here, 'dist'));
// A folder of an earlier build may hold files that this one no longer makes.
rmSync(out, { recursive: true, force: true });
mkdirSync(out, { recursive: true });

// The web engine reads woff2; the icon font's other three formats would only make the application larger.
const woff2IconFontOnly = {
  name: 'woff2-icon-font-only',
  setup(builder) {
    builder.onLoad({ filter: /materialdesignicons\.css$/ }, (args) => {
      const css = readFileSync(args.path, 'utf8');
      const woff2 = css.match(/url\("([^"]*\.woff2)[^"]*"\) format\("woff2"\)/);
      if (!woff2) throw new Error(`No woff2 font in ${args.path}`);
      const fontFace = css.match(/@font-face\s*{[^}]*}/)[0];
      const src = `src: url("${woff2[1]}") format("woff2");`;
      const lean = fontFace.replace(/(\s*src:[^;]*;)+/, `\n  ${src}`);
      return { contents: css.replace(fontFace, lean), loader: 'css' };
    });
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
  plugins: [woff2IconFontOnly],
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
