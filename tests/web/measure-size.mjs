// What the web page transfers: the first visit of a fresh profile, then a repeat visit, counted
// at the server (bodies as sent, compressed; the service worker's requests included).
// Not a test: `bash tools/measure-web-size.sh` prints the figures the web README quotes.
import path from 'node:path';
import { chromium } from 'playwright-core';
import { serve } from './serve.mjs';

const here = path.dirname(new URL(import.meta.url).pathname);
const dir = process.argv[2] || path.join(here, '../../build-web/web');
const server = await serve(dir, 0, '127.0.0.1');
const url = `http://127.0.0.1:${server.address().port}/?events=1`;
const browser = await chromium.launch({ executablePath: process.env.CHROMIUM || 'chromium' });
const context = await browser.newContext({ viewport: { width: 390, height: 844 } });
const page = await context.newPage();
let byFile = {};
// Who asked: the service worker filling its cache (its requests come from sw.js), or the page and
// the browser, by what the request is for (script, image, manifest...).
let askedBy = {};
server.prependListener('request', (req, res) => {
  const file = new URL(req.url, 'http://x').pathname;
  const who = /\/sw\.js$/.test(req.headers.referer || '') ? 'service worker' : (req.headers['sec-fetch-dest'] || 'page');
  askedBy[file] = [...new Set([...(askedBy[file] || []), who])];
  const writeHead = res.writeHead.bind(res);
  res.writeHead = (status, headers) => {
    if (status === 200 && headers) byFile[file] = (byFile[file] || 0) + Number(headers['Content-Length'] || 0);
    return writeHead(status, headers);
  };
});

async function visit(name) {
  byFile = {};
  askedBy = {};
  if (name === 'first') await page.goto(url); else await page.reload();
  await page.waitForFunction(() => (window.orvantideEvents || []).some((e) => e.name === 'GDPRScene'), null, { timeout: 60000 });
  // The service worker fills its cache after the first load; that is part of the first visit.
  await page.waitForFunction(() => navigator.serviceWorker && navigator.serviceWorker.controller, null, { timeout: 60000 }).catch(() => {});
  await page.waitForTimeout(2000);
  const total = Object.values(byFile).reduce((a, b) => a + b, 0);
  console.log(`${name} visit: ${(total / 1e6).toFixed(2)} MB`);
  for (const [f, n] of Object.entries(byFile).sort((a, b) => b[1] - a[1])) {
    console.log(`  ${f} ${(n / 1e3).toFixed(1)} KB (asked by: ${askedBy[f].join(', ')})`);
  }
}
await visit('first');
await visit('repeat');
await browser.close();
server.close();
