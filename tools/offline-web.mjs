// Writes the web build's service worker (hosts/web/sw.js with this build's version and files):
// the version is a hash of every file of the build, the package of later levels' pictures
// included, so any change makes a new cache.
//   node tools/offline-web.mjs hosts/web/sw.js build-web/web
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';

const [template, dir] = process.argv.slice(2);
const skip = new Set(['sw.js']);
const files = [];
(function walk(sub) {
  for (const name of fs.readdirSync(path.join(dir, sub)).sort()) {
    const rel = sub ? `${sub}/${name}` : name;
    if (fs.statSync(path.join(dir, rel)).isDirectory()) walk(rel);
    else if (!skip.has(rel) && !/\.(br|gz)$/.test(rel)) files.push(rel);
  }
})('');
const hash = crypto.createHash('sha256');
for (const f of files) hash.update(f).update('\0').update(fs.readFileSync(path.join(dir, f)));
const version = hash.digest('hex').slice(0, 16);
// Icons only the manifest names are the installer's: the browser fetches the one size it wants
// when it installs the app, and the game never shows them, so the cache does not take every size
// on the first visit. An icon the page itself links (its tab icon) is kept for offline loads.
const page = fs.readFileSync(path.join(dir, 'index.html'), 'utf8');
const manifestFile = path.join(dir, 'manifest.webmanifest');
const installerOnly = new Set(fs.existsSync(manifestFile)
  ? (JSON.parse(fs.readFileSync(manifestFile, 'utf8')).icons || []).map((i) => i.src).filter((src) => !page.includes(src))
  : []);
// The package of later levels' pictures is what a first visit is spared: the worker caches it
// when the page fetches it (sw.js), not before.
const laterPackage = /^levels-[0-9a-f]{16}\.zip$/;
const cached = files.filter((f) => !installerOnly.has(f) && !laterPackage.test(f));
const out = fs.readFileSync(template, 'utf8').replace('@VERSION@', version)
  .replace('@FILES@', JSON.stringify(['./', ...cached]));
fs.writeFileSync(path.join(dir, 'sw.js'), out);
console.log(`service worker for build ${version} (${cached.length} files cached of ${files.length})`);
