// The whole-game script played in the page gives the headless host's event log, line for line:
// the page plays a script on the script's clock with the headless host's input and host methods,
// whatever the window's size. Run by tools/test-web.sh.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { serve } from './serve.mjs';

const here = path.dirname(new URL(import.meta.url).pathname);
const root = path.resolve(here, '../..');
const webDir = process.env.ORVANTIDE_WEB_DIR || path.join(root, 'build-web/web');
const headless = process.env.ORVANTIDE_HEADLESS || path.join(root, 'build/bin/orvantide-headless');
const assets = process.env.ORVANTIDE_ASSETS || path.join(root, 'build/assets');
const script = path.join(root, 'tests/e2e/scripts/whole_game.txt');

let server, browser, base;

before(async () => {
  server = await serve(webDir, 0, '127.0.0.1', { '/whole_game.txt': script });
  base = `http://127.0.0.1:${server.address().port}/`;
  browser = await chromium.launch({ executablePath: process.env.CHROMIUM || 'chromium' });
});

after(async () => {
  await browser?.close();
  server?.close();
});

test('the whole game plays in the page to the headless host\'s event log', { timeout: 1200000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvantide-web-replay-'));
  const log = path.join(dir, 'headless.jsonl');
  execFileSync(headless, ['--assets', assets, '--script', script, '--events', log]);
  const expected = fs.readFileSync(log, 'utf8').trim().split('\n').map((l) => JSON.parse(l));
  fs.rmSync(dir, { recursive: true, force: true });
  assert.ok(expected.length > 100);

  // Not the design area's shape, so the page has bands as well as the banner's strip.
  const context = await browser.newContext({ viewport: { width: 500, height: 700 } });
  const page = await context.newPage();
  await page.goto(base + '?events=1&script=whole_game.txt');
  await page.waitForFunction(() => window.orvantideScript !== undefined, null,
                             { timeout: 1150000, polling: 1000 });
  const result = await page.evaluate(() => window.orvantideScript);
  assert.equal(result.status, 0, result.message);
  const actual = await page.evaluate(() => window.orvantideEvents || []);
  for (let i = 0; i < expected.length; ++i)
    assert.deepEqual(actual[i], expected[i], `line ${i + 1} of the event log`);
  const saved = await page.evaluate(() => window.localStorage.getItem('orvantide.store'));
  assert.match(saved, /"level": 5/);
  await context.close();
});
