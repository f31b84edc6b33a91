// Writes NAME.gz and NAME.br beside each file of the web build that a browser downloads, for a
// server that sends precompressed files (tests/web/serve.mjs does); any other server still serves
// the plain files. Only files that changed are compressed again.
//   node tools/compress-web.mjs build-web/web
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

const dir = process.argv[2] || 'build-web/web';
const kinds = new Set(['.html', '.js', '.wasm', '.data', '.json', '.webmanifest', '.svg', '.zip']);
for (const name of fs.readdirSync(dir)) {
  const file = path.join(dir, name);
  if (!kinds.has(path.extname(name)) || !fs.statSync(file).isFile()) continue;
  const mtime = fs.statSync(file).mtimeMs;
  const fresh = (out) => fs.existsSync(out) && fs.statSync(out).mtimeMs >= mtime;
  const body = fs.readFileSync(file);
  if (!fresh(file + '.gz')) fs.writeFileSync(file + '.gz', zlib.gzipSync(body, { level: 9 }));
  if (!fresh(file + '.br')) {
    fs.writeFileSync(file + '.br', zlib.brotliCompressSync(body, {
      params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11, [zlib.constants.BROTLI_PARAM_SIZE_HINT]: body.length },
    }));
  }
}
