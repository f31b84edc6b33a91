// What the web page transfers: the first visit of a fresh profile, then a repeat visit, counted
// at the server (bodies as sent, compressed; the service worker's requests included), and the
// package of later levels' pictures, which the page fetches only when the level map first asks
// for a later level: it must not be part of the first visit, and once fetched it comes from the
// worker's cache.
// Not a test: `bash tools/measure-web-size.sh` prints the figures the web README quotes.
import fs from 'node:fs';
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

const packages = fs.readdirSync(dir).filter((f) => /^levels-[0-9a-f]{16}\.zip$/.test(f));
const laterPackage = packages.length === 1 ? packages[0] : null;
let faults = 0;

function report(title) {
  const total = Object.values(byFile).reduce((a, b) => a + b, 0);
  console.log(`${title}: ${(total / 1e6).toFixed(2)} MB`);
  for (const [f, n] of Object.entries(byFile).sort((a, b) => b[1] - a[1])) {
    console.log(`  ${f} ${(n / 1e3).toFixed(1)} KB (asked by: ${askedBy[f].join(', ')})`);
  }
  return total;
}

async function visit(name) {
  byFile = {};
  askedBy = {};
  if (name === 'first') await page.goto(url); else await page.reload();
  await page.waitForFunction(() => (window.orvantideEvents || []).some((e) => e.name === 'GDPRScene'), null, { timeout: 60000 });
  // The service worker fills its cache after the first load; that is part of the first visit.
  await page.waitForFunction(() => navigator.serviceWorker && navigator.serviceWorker.controller, null, { timeout: 60000 }).catch(() => {});
  await page.waitForTimeout(2000);
  report(`${name} visit`);
  if (laterPackage && askedBy[`/${laterPackage}`]) {
    console.log(`  FAULT: the ${name} visit fetched the later levels' package`);
    faults += 1;
  }
}

// As the level map does when it first asks for a later level; the second time the worker answers.
async function fetchPackage(title) {
  byFile = {};
  askedBy = {};
  const got = await page.evaluate(async (name) => {
    const response = await fetch(name);
    return { ok: response.ok, size: (await response.arrayBuffer()).byteLength };
  }, laterPackage);
  await page.waitForTimeout(500);
  const sent = report(title);
  if (!got.ok || got.size !== fs.statSync(path.join(dir, laterPackage)).size) {
    console.log(`  FAULT: the page got ${got.size} bytes (ok: ${got.ok})`);
    faults += 1;
  }
  return sent;
}

await visit('first');
await visit('repeat');
if (laterPackage) {
  await fetchPackage(`levels package (fetched when the level map first asks for level 2 or later), ${laterPackage}`);
  if (await fetchPackage('levels package again') !== 0) {
    console.log('  FAULT: the worker did not keep the package');
    faults += 1;
  }
} else {
  console.log(packages.length ? `FAULT: ${packages.length} packages beside the page` : 'no levels package: the page preloads every picture');
  faults += packages.length ? 1 : 0;
}
await browser.close();
server.close();
process.exitCode = faults ? 1 : 0;
