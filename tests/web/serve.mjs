// A static file server for the web build: `node serve.mjs DIR [PORT] [HOST]`. Prints the address.
// Files are served with a validator, so the browser keeps the asset download and asks only
// whether it changed, and compressed: NAME.br or NAME.gz when the build wrote one and the browser
// takes it.
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';

const types = {'.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
               '.data': 'application/octet-stream', '.png': 'image/png',
               '.webmanifest': 'application/manifest+json', '.json': 'application/json',
               '.mjs': 'text/javascript'};

// The precompressed copy the browser accepts, best first.
function encoded(file, accept) {
  const taken = new Set(accept.split(',').map((part) => part.trim().split(';')).filter(
    ([, q]) => !q || !/^\s*q\s*=\s*0(\.0*)?\s*$/.test(q)).map(([name]) => name.trim().toLowerCase()));
  for (const [token, suffix] of [['br', '.br'], ['gzip', '.gz']]) {
    if (!taken.has(token)) continue;
    try {
      const st = fs.statSync(file + suffix);
      if (st.isFile()) return { token, path: file + suffix, st };
    } catch {}
  }
  return null;
}

// `extra` maps a few more addresses ('/level1.txt') to files outside the folder.
export function serve(dir, port = 0, host = '127.0.0.1', extra = {}) {
  const root = path.resolve(dir);
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://x');
    const rel = decodeURIComponent(url.pathname === '/' ? '/index.html' : url.pathname);
    const file = extra[rel] || path.resolve(root, '.' + rel);
    if (!extra[rel] && !file.startsWith(root + path.sep)) {
      res.writeHead(403).end();
      return;
    }
    fs.stat(file, (err, st) => {
      if (err || !st.isFile()) {
        res.writeHead(404).end();
        return;
      }
      const enc = encoded(file, String(req.headers['accept-encoding'] || ''));
      const sent = enc ? enc.st : st;
      const etag = `"${sent.size}-${sent.mtimeMs}${enc ? '-' + enc.token : ''}"`;
      const common = {'ETag': etag, 'Cache-Control': 'no-cache', 'Vary': 'Accept-Encoding'};
      if (req.headers['if-none-match'] === etag) {
        res.writeHead(304, common).end();
        return;
      }
      res.writeHead(200, {...common, 'Content-Type': types[path.extname(file)] || 'application/octet-stream',
                          'Content-Length': sent.size, ...(enc ? {'Content-Encoding': enc.token} : {})});
      if (req.method === 'HEAD') {
        res.end();
        return;
      }
      fs.createReadStream(enc ? enc.path : file).pipe(res);
    });
  });
  return new Promise((resolve) => server.listen(port, host, () => resolve(server)));
}

if (process.argv[1] && path.resolve(process.argv[1]) === path.resolve(new URL(import.meta.url).pathname)) {
  const [dir, port, host] = process.argv.slice(2);
  const server = await serve(dir || '.', Number(port || 8080), host || '127.0.0.1');
  const a = server.address();
  console.log(`Orvantide is at http://${a.address === '0.0.0.0' ? 'localhost' : a.address}:${a.port}/`);
}
