// Browser tests of the web build: Debian's Chromium driven by playwright-core, asserting on the
// page's QA event lines (window.orvantideEvents with ?events=1) as the headless tests do.
// Run by tools/test-web.sh, which builds the page and installs what these need.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { chromium } from 'playwright-core';
import { serve } from './serve.mjs';

const here = path.dirname(new URL(import.meta.url).pathname);
const root = path.resolve(here, '../..');
const webDir = process.env.ORVANTIDE_WEB_DIR || path.join(root, 'build-web/web');
const headless = process.env.ORVANTIDE_HEADLESS || path.join(root, 'build/bin/orvantide-headless');
const assets = process.env.ORVANTIDE_ASSETS || path.join(root, 'build/assets');

let server, browser, base;
const consoleErrors = [];
const consoleLines = [];

before(async () => {
  server = await serve(webDir, 0, '127.0.0.1', { '/level1.txt': path.join(here, 'level1.txt') });
  base = `http://127.0.0.1:${server.address().port}/`;
  browser = await chromium.launch({ executablePath: process.env.CHROMIUM || 'chromium' });
});

after(async () => {
  await browser?.close();
  server?.close();
});

// A fresh profile (no saved progress) at a window size, collecting console errors.
async function open(viewport, { store, touch = false, query = '', scale = 1, init, initArg, worker = true, route } = {}) {
  const context = await browser.newContext({ viewport, hasTouch: touch, deviceScaleFactor: scale,
                                             serviceWorkers: worker ? 'allow' : 'block' });
  if (route) await context.route(route.url, route.handler);
  if (store) await context.addInitScript((s) => window.localStorage.setItem('orvantide.store', s), store);
  if (init) await context.addInitScript(init, initArg);
  const page = await context.newPage();
  page.on('console', (m) => {
    consoleLines.push(m.text());
    if (m.type() === 'error') consoleErrors.push(m.text());
  });
  page.on('pageerror', (e) => consoleErrors.push(e.message));
  page.on('response', (r) => { if (r.status() >= 400) consoleErrors.push(`${r.status()} ${r.url()}`); });
  await page.goto(base + '?events=1' + query);
  return { context, page };
}

const events = (page) => page.evaluate(() => window.orvantideEvents || []);

async function waitForEvent(page, match, timeout = 20000) {
  await page.waitForFunction((m) => (window.orvantideEvents || []).some(
    (e) => Object.entries(m).every(([k, v]) => e[k] === v)), match, { timeout });
  return (await events(page)).find((e) => Object.entries(match).every(([k, v]) => e[k] === v));
}

// Where the page puts the design area (page pixels, origin top-left) in a window, for a fit:
// "keep" is the largest 2:3 area above the banner's strip (5/32 of the area's width), centred;
// "stretch" covers the window above a strip 5/32 of the window's width.
function fitOf(viewport, fit = 'keep', scale = 1) {
  const vw = Math.round(viewport.width * scale), vh = Math.round(viewport.height * scale);
  let w, h, x = 0, y = 0, strip;
  if (fit === 'stretch') {
    w = vw;
    strip = Math.floor(w * 5 / 32);
    h = vh - strip;
  } else {
    w = Math.min(vw, Math.floor(vh * 32 / 53) + 2);
    while (w > 1 && Math.floor(w * 3 / 2) + Math.floor(w * 5 / 32) > vh) w--;
    strip = Math.floor(w * 5 / 32);
    h = Math.min(Math.floor(w * 3 / 2), vh - strip);
    x = Math.floor((vw - w) / 2);
    y = Math.floor((vh - strip - h) / 2);
  }
  return { x: x / scale, y: y / scale, w: w / scale, h: h / scale, strip: strip / scale };
}

// Design units (origin bottom-left) to page pixels.
function toPage(viewport, x, y, fit = 'keep') {
  const f = fitOf(viewport, fit);
  return { x: f.x + (x / 640) * f.w, y: f.y + ((960 - y) / 960) * f.h };
}

async function tap(page, viewport, x, y, fit = 'keep') {
  const p = toPage(viewport, x, y, fit);
  await page.mouse.click(p.x, p.y);
}

const kAgree = [432, 270];
const kConsentGiven = '{\n  "UserConsent": true\n}\n';

test('a fresh profile asks for consent, and agreeing opens the main menu and saves it', async () => {
  const viewport = { width: 420, height: 740 };  // not the design area's shape
  const { context, page } = await open(viewport);
  await waitForEvent(page, { event: 'scene', name: 'GDPRScene' });
  await page.waitForTimeout(1200);  // the popup grows in
  await tap(page, viewport, ...kAgree);
  await waitForEvent(page, { event: 'scene', name: 'MainScene' });
  assert.ok((await events(page)).some((e) => e.event === 'store' && e.key === 'UserConsent' && e.value === true));
  const saved = await page.evaluate(() => window.localStorage.getItem('orvantide.store'));
  assert.match(saved, /"UserConsent": true/);
  await context.close();
});

test('with consent saved the page passes the consent screen in 0.2 s', async () => {
  const { context, page } = await open({ width: 480, height: 800 }, { store: kConsentGiven });
  const menu = await waitForEvent(page, { event: 'scene', name: 'MainScene' });
  assert.equal(menu.frame, 12);
  assert.equal((await events(page))[1].name, 'GDPRScene');
  await context.close();
});

test('a damaged saved value is reported and read as empty', async () => {
  const { context, page } = await open({ width: 480, height: 800 }, { store: '{"UserConsent": tru' });
  await waitForEvent(page, { event: 'scene', name: 'GDPRScene' });
  const log = (await events(page)).find((e) => e.event === 'log' && e.level === 'error');
  assert.ok(log && /damaged/.test(log.text), JSON.stringify(log));
  await page.waitForTimeout(500);
  assert.ok(!(await events(page)).some((e) => e.name === 'MainScene'), 'the consent is asked again');
  const kept = await page.evaluate(() => window.localStorage.getItem('orvantide.store.damaged'));
  assert.equal(kept, '{"UserConsent": tru');
  consoleErrors.splice(0);  // that error was the point
  await context.close();
});

test('touches, the back key and the hidden page reach the game', async () => {
  const viewport = { width: 360, height: 900 };
  const { context, page } = await open(viewport, { store: kConsentGiven, touch: true });
  await waitForEvent(page, { event: 'scene', name: 'MainScene' });
  // The page's sound: the music, decoded and looping, once the first touch has allowed sound.
  const music = () => page.evaluate(() => {
    const a = window.Module.orvantide.audio, m = a && a.sounds[0];
    return m ? { file: m.file, playing: !!m.source, paused: m.paused, state: a.ctx.state } : null;
  });
  await page.touchscreen.tap(5, 5);
  await page.waitForFunction(() => {
    const a = window.Module.orvantide.audio;
    return a && a.ctx.state === 'running' && a.sounds[0] && a.sounds[0].source;
  }, null, { timeout: 10000 });
  assert.deepEqual(await music(), { file: 'sounds/bg.mp3', playing: true, paused: false, state: 'running' });
  await page.keyboard.press('Escape');
  await waitForEvent(page, { event: 'host', method: 'showChartBoostInterstital', arg: 'quit' });
  await page.evaluate(() => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
    document.dispatchEvent(new Event('visibilitychange'));
  });
  await waitForEvent(page, { event: 'music', action: 'pause' });
  assert.equal((await music()).playing, false);
  await page.evaluate(() => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => false });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'visible' });
    document.dispatchEvent(new Event('visibilitychange'));
  });
  await waitForEvent(page, { event: 'music', action: 'resume' });
  assert.equal((await music()).playing, true);
  await context.close();
});

test('a touch on Play at a narrow window size on a high-density screen opens the first scene', async () => {
  const viewport = { width: 360, height: 900 };
  const { context, page } = await open(viewport, { store: kConsentGiven, touch: true, scale: 2 });
  await waitForEvent(page, { event: 'scene', name: 'MainScene' });
  // As many canvas pixels as the design area has across the game, not the screen's every
  // device pixel: the art shows nothing more, and the fill would cost the phone's GPU.
  assert.deepEqual(await page.evaluate(() => [canvas.width, canvas.height]), [640, 1600]);
  await page.waitForTimeout(12000);  // the menu's opening brings Play down to its place
  const p = toPage(viewport, 99, 197);
  await page.touchscreen.tap(p.x, p.y);
  await waitForEvent(page, { event: 'scene', name: 'AlarmScene' });
  await context.close();
});

// The game's grown-ups' gate: its pad's keys in design units, and its questions read from the
// game's log (a grown-up reads them off the screen).
function gateKey(key) {
  if (key === 'OK') return [470, 206];
  const d = Number(key);
  return d === 0 ? [320, 206] : [170 + 150 * ((d - 1) % 3), 530 - 108 * Math.floor((d - 1) / 3)];
}

const kNumberWords = ['zero', 'one', 'two', 'three', 'four', 'five', 'six', 'seven', 'eight', 'nine'];

async function gateQuestion(page, question, asked) {
  const prefix = `grown-ups' gate asks Question ${question} of 2: `;
  await page.waitForFunction(([p, n]) => window.orvantideEvents.filter(
    (e) => e.event === 'log' && e.text.startsWith(p)).length > n, [prefix, asked], { timeout: 5000 });
  const lines = (await events(page)).filter((e) => e.event === 'log' && e.text.startsWith(prefix));
  const [a, , b] = lines[lines.length - 1].text.slice(prefix.length).replace('?', '').split(' ');
  return kNumberWords.indexOf(a) * kNumberWords.indexOf(b);
}

async function answerGate(page, viewport, answer) {
  for (const key of [...String(answer), 'OK']) await tap(page, viewport, ...gateKey(key));
}

// `opened`: how many gates the page had opened before this one.
async function passGate(page, viewport, opened = 0) {
  const secondsAsked = (await events(page)).filter(
    (e) => e.event === 'log' && e.text.startsWith("grown-ups' gate asks Question 2 of 2: ")).length;
  await answerGate(page, viewport, await gateQuestion(page, 1, opened));
  await answerGate(page, viewport, await gateQuestion(page, 2, secondsAsked));
}

async function pagePixel(page, x, y) {
  return page.evaluate(([px, py]) => {
    const c = document.getElementById('canvas');
    const probe = document.createElement('canvas');
    probe.width = probe.height = 1;
    const g = probe.getContext('2d');
    g.drawImage(c, px, py, 1, 1, 0, 0, 1, 1);
    return Array.from(g.getImageData(0, 0, 1, 1).data.slice(0, 3));
  }, [x, y]);
}

test('the game\'s gate stands before a page: a wrong answer or Escape opens none, two right ones open it', async () => {
  const viewport = { width: 480, height: 860 };
  const { context, page } = await open(viewport, {
    store: kConsentGiven,
    init: () => { window.openedPages = []; window.open = (url) => { window.openedPages.push(url); return null; }; },
  });
  await waitForEvent(page, { event: 'scene', name: 'MainScene' });
  await page.waitForTimeout(12000);  // the menu's opening brings its buttons to their places
  const closed = async (n) => page.waitForFunction((k) => window.orvantideEvents.filter(
    (e) => e.event === 'log' && e.text.startsWith("grown-ups' gate closed; not opening")).length === k, n);
  let asked = 0;

  // No product of two numbers from 3 to 9 is 1.
  await tap(page, viewport, 54, 67);  // more games
  await gateQuestion(page, 1, asked++);
  await answerGate(page, viewport, 1);
  await closed(1);

  // Escape is the back key: it closes the gate, not the menu (whose back asks for the quit advert).
  await tap(page, viewport, 54, 67);
  await gateQuestion(page, 1, asked++);
  await page.keyboard.press('Escape');
  await closed(2);
  assert.ok(!(await events(page)).some((e) => e.method === 'openURL' || (e.method === 'showChartBoostInterstital' && e.arg === 'quit')),
            'a page opened, or the menu heard the gate\'s input');
  assert.deepEqual(await page.evaluate(() => window.openedPages), []);

  await tap(page, viewport, 54, 67);
  await passGate(page, viewport, asked);
  await waitForEvent(page, { event: 'host', method: 'openURL' }, 5000);
  assert.equal((await page.evaluate(() => window.openedPages)).length, 1);
  await context.close();
});

// ---- pictures

function decodePng(file) {
  const buf = fs.readFileSync(file);
  let pos = 8, width = 0, height = 0, type = 0;
  const idat = [];
  while (pos < buf.length) {
    const len = buf.readUInt32BE(pos);
    const kind = buf.toString('latin1', pos + 4, pos + 8);
    const body = buf.subarray(pos + 8, pos + 8 + len);
    if (kind === 'IHDR') { width = body.readUInt32BE(0); height = body.readUInt32BE(4); type = body[9]; }
    if (kind === 'IDAT') idat.push(body);
    pos += 12 + len;
  }
  const ch = type === 6 ? 4 : 3, row = width * ch;
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const out = Buffer.alloc(width * height * 4);
  const prev = Buffer.alloc(row), cur = Buffer.alloc(row);
  for (let y = 0; y < height; y++) {
    const f = raw[y * (row + 1)];
    for (let i = 0; i < row; i++) {
      const a = i >= ch ? cur[i - ch] : 0, b = prev[i], c = i >= ch ? prev[i - ch] : 0;
      let v = raw[y * (row + 1) + 1 + i];
      if (f === 1) v += a;
      else if (f === 2) v += b;
      else if (f === 3) v += (a + b) >> 1;
      else if (f === 4) { const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c); v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c; }
      cur[i] = v & 255;
    }
    for (let x = 0; x < width; x++) for (let k = 0; k < 4; k++) out[(y * width + x) * 4 + k] = k < ch ? cur[x * ch + k] : 255;
    cur.copy(prev);
  }
  return { width, height, rgba: out };
}

test('the main menu after its opening looks as the headless host draws it', async () => {
  // 640 x 960 of game above a 100-pixel strip: one page pixel per design unit.
  const viewport = { width: 640, height: 1060 };
  const { context, page } = await open(viewport, { store: kConsentGiven });
  await waitForEvent(page, { event: 'scene', name: 'MainScene' });
  // Well after the opening, where only small motions differ between the two clocks.
  await page.waitForTimeout(14000);
  await page.evaluate(() => { document.getElementById('mute').style.visibility = 'hidden'; });
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvantide-web-'));
  await page.screenshot({ path: path.join(dir, 'web.png'), clip: { x: 0, y: 0, width: 640, height: 960 } });
  fs.writeFileSync(path.join(dir, 'menu.txt'), 'wait 14.2\nshot headless\n');
  execFileSync(headless, ['--assets', assets, '--preset', 'UserConsent=true', '--script', path.join(dir, 'menu.txt'),
                          '--shots', dir]);
  const a = decodePng(path.join(dir, 'web.png')), b = decodePng(path.join(dir, 'headless.png'));
  assert.equal(a.width, b.width);
  assert.equal(a.height, b.height);
  let close = 0;
  for (let i = 0; i < a.rgba.length; i += 4) {
    const d = Math.max(Math.abs(a.rgba[i] - b.rgba[i]), Math.abs(a.rgba[i + 1] - b.rgba[i + 1]),
                       Math.abs(a.rgba[i + 2] - b.rgba[i + 2]));
    if (d <= 24) close++;
  }
  const share = close / (a.width * a.height);
  assert.ok(share > 0.97, `only ${(share * 100).toFixed(1)}% of the pixels match (pictures in ${dir})`);
  fs.rmSync(dir, { recursive: true, force: true });
  await context.close();
});

function pngFromDataUrl(url, file) {
  fs.writeFileSync(file, Buffer.from(url.slice(url.indexOf(',') + 1), 'base64'));
  return decodePng(file);
}

function shareClose(a, b, tolerance) {
  let close = 0;
  for (let i = 0; i < a.rgba.length; i += 4) {
    const d = Math.max(Math.abs(a.rgba[i] - b.rgba[i]), Math.abs(a.rgba[i + 1] - b.rgba[i + 1]),
                       Math.abs(a.rgba[i + 2] - b.rgba[i + 2]));
    if (d <= tolerance) close++;
  }
  return close / (a.width * a.height);
}

// The whole of level 1 replayed in the page from the headless host's script, on the page's own
// frame clock: the same events in the same frames, and the same pictures within the renderers'
// differences.
test('level 1 plays in the page exactly as on the headless host', { timeout: 240000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvantide-web-l1-'));
  const script = path.join(here, 'level1.txt');
  const expectedEvents = path.join(dir, 'headless.jsonl');
  execFileSync(headless, ['--assets', assets, '--script', script, '--events', expectedEvents, '--shots', dir]);
  const expected = fs.readFileSync(expectedEvents, 'utf8').trim().split('\n').map((l) => JSON.parse(l));

  const viewport = { width: 640, height: 1060 };
  const { context, page } = await open(viewport, { query: '&script=level1.txt' });
  await page.evaluate(() => { document.getElementById('mute').style.visibility = 'hidden'; });
  await page.waitForFunction(() => window.orvantideScript !== undefined, null, { timeout: 200000 });
  const result = await page.evaluate(() => window.orvantideScript);
  assert.equal(result.status, 0, result.message);
  const actual = await events(page);
  assert.deepEqual(actual.slice(0, expected.length), expected);
  const saved = await page.evaluate(() => window.localStorage.getItem('orvantide.store'));
  assert.match(saved, /"level": 2/);

  const shots = await page.evaluate(() => window.orvantideShots);
  const names = fs.readdirSync(dir).filter((f) => f.endsWith('.png')).map((f) => f.slice(0, -4));
  assert.ok(names.length >= 10);
  for (const name of names) {
    assert.ok(shots[name], `no shot ${name} in the page`);
    const web = pngFromDataUrl(shots[name], path.join(dir, `web-${name}.png`));
    const ref = decodePng(path.join(dir, `${name}.png`));
    assert.equal(web.width, 640);
    assert.equal(web.height, 1060);
    // The canvas has the banner's strip under the game: compare the game's 640 x 960.
    const game = { width: 640, height: 960, rgba: web.rgba.subarray(0, 640 * 960 * 4) };
    const share = shareClose(game, ref, 16);
    assert.ok(share > 0.99, `${name}: only ${(share * 100).toFixed(2)}% of the pixels match (pictures in ${dir})`);
  }
  fs.rmSync(dir, { recursive: true, force: true });
  await context.close();
});

test('the consent screen\'s privacy link opens our own page past the game\'s gate, served beside the game', async () => {
  const viewport = { width: 390, height: 844 };
  const { context, page } = await open(viewport);
  await waitForEvent(page, { event: 'scene', name: 'GDPRScene' });
  await page.waitForTimeout(1500);  // the popup grows in
  await tap(page, viewport, 207, 270);
  await passGate(page, viewport);
  await waitForEvent(page, { event: 'host', method: 'openURL', arg: 'privacy.html' });
  await page.waitForTimeout(100);
  assert.ok(consoleLines.some((l) => /opening privacy\.html/.test(l)), consoleLines.join('\n'));
  const text = await page.evaluate(async () => (await fetch('privacy.html')).text());
  assert.match(text, /does not send anything/);
  assert.match(text, /Advertisement placeholder/);
  await context.close();
});

// ---- faults found when played

// The grown-ups' sound and fit as the page shows them. The store is given only to a page that has
// none, so a reload keeps what the game saved.
const kConsentOnce = (extra) => ({
  init: ([store, more]) => {
    if (window.localStorage.getItem('orvantide.store') !== null) return;
    window.localStorage.setItem('orvantide.store', store);
    for (const [k, v] of Object.entries(more)) window.localStorage.setItem(k, v);
  },
  initArg: [kConsentGiven, extra || {}],
});

const soundState = (page) => page.evaluate(() => {
  const a = window.Module.orvantide.audio, store = window.localStorage.getItem('orvantide.store') || '';
  const saved = (key) => { const m = new RegExp(`"${key}": (\\w+)`).exec(store); return m ? m[1] : 'absent'; };
  return {
    button: document.getElementById('mute').hidden ? 'hidden' : document.getElementById('mute').getAttribute('aria-pressed'),
    gains: [a.musicGain.gain.value, a.effectsGain.gain.value],
    saved: [saved('settings.music'), saved('settings.sounds')],
    former: window.localStorage.getItem('orvantide.muted'),
  };
});
const kMuted = { button: 'true', gains: [0, 0], saved: ['false', 'false'], former: null };

test('the mute button turns the game\'s music and sounds off, and a reload keeps them off', async () => {
  const { context, page } = await open({ width: 390, height: 844 }, kConsentOnce());
  await waitForEvent(page, { event: 'scene', name: 'MainScene' });
  assert.deepEqual(await soundState(page), { button: 'false', gains: [1, 1], saved: ['absent', 'absent'], former: null });
  await page.click('#mute');
  assert.deepEqual(await soundState(page), kMuted);
  await page.reload();
  await waitForEvent(page, { event: 'scene', name: 'MainScene' });
  assert.deepEqual(await soundState(page), kMuted, 'after a reload');
  // Off from launch, before the music was asked for, as the corner's rows would say.
  const launch = (await events(page)).filter((e) => e.action === 'off' || e.event === 'music');
  assert.deepEqual(launch.slice(0, 3).map((e) => [e.event, e.action]),
                   [['music', 'off'], ['effect', 'off'], ['music', 'play']]);
  await page.click('#mute');
  assert.deepEqual(await soundState(page), { button: 'false', gains: [1, 1], saved: ['true', 'true'], former: null });
  await context.close();
});

test('an older page\'s saved mute is applied from launch, kept by the game and its key removed', async () => {
  const { context, page } = await open({ width: 390, height: 844 }, kConsentOnce({ 'orvantide.muted': 'true' }));
  await waitForEvent(page, { event: 'scene', name: 'MainScene' });
  assert.deepEqual(await soundState(page), kMuted);
  await context.close();
});

// Whether the design area covers a landscape window's left band (stretched) or leaves it blue.
async function leftBandIsGame(page, viewport) {
  const f = fitOf(viewport, 'keep');
  return !near(await pagePixel(page, Math.round(f.x / 2), Math.round(f.y + f.h / 2)), kBands, 0);
}

test('the fit is the game\'s setting after a reload, and ?fit= overrides it for a visit only', async () => {
  const viewport = { width: 844, height: 390 };
  // An older page's fit becomes the game's.
  const { context, page } = await open(viewport, kConsentOnce({ 'orvantide.fit': 'stretch' }));
  await waitForEvent(page, { event: 'scene', name: 'MainScene' });
  assert.equal(await leftBandIsGame(page, viewport), true);
  const stored = () => page.evaluate(() => [/"settings\.fit": (\d)/.exec(window.localStorage.getItem('orvantide.store'))?.[1],
                                           window.localStorage.getItem('orvantide.fit')]);
  assert.deepEqual(await stored(), ['1', null]);
  await page.reload();
  await waitForEvent(page, { event: 'scene', name: 'MainScene' });
  assert.equal(await leftBandIsGame(page, viewport), true, 'after a reload');
  // The address's keep for this visit, the setting untouched; the next visit without it stretches.
  await page.goto(base + '?events=1&fit=keep');
  await waitForEvent(page, { event: 'scene', name: 'MainScene' });
  assert.equal(await leftBandIsGame(page, viewport), false, '?fit=keep');
  assert.deepEqual(await stored(), ['1', null]);
  await page.goto(base + '?events=1');
  await waitForEvent(page, { event: 'scene', name: 'MainScene' });
  assert.equal(await leftBandIsGame(page, viewport), true, 'the visit after');
  await context.close();

  const fresh = await open(viewport, { ...kConsentOnce(), query: '&fit=stretch' });
  await waitForEvent(fresh.page, { event: 'scene', name: 'MainScene' });
  assert.equal(await leftBandIsGame(fresh.page, viewport), true, '?fit=stretch');
  assert.equal(await fresh.page.evaluate(() => /settings\.fit/.test(window.localStorage.getItem('orvantide.store'))), false);
  await fresh.context.close();
});

test('the canvas takes the screen\'s size even when it is the size the host starts from', async () => {
  for (const [viewport, scale] of [[{ width: 640, height: 960 }, 1], [{ width: 320, height: 480 }, 2],
                                   [{ width: 641, height: 960 }, 1]]) {
    const { context, page } = await open(viewport, { store: kConsentGiven, scale });
    await waitForEvent(page, { event: 'scene', name: 'MainScene' });
    assert.deepEqual(await page.evaluate(() => [canvas.width, canvas.height]),
                     [viewport.width * scale, viewport.height * scale], JSON.stringify(viewport));
    await context.close();
  }
});

test('without WebGL the page says so in words and what to try', async () => {
  const { context, page } = await open({ width: 390, height: 844 }, {
    init: () => {
      const real = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
        return /webgl/.test(kind) ? null : real.call(this, kind, ...rest);
      };
    },
  });
  await page.waitForSelector('#problem', { state: 'visible', timeout: 20000 });
  const text = await page.innerText('#problem');
  assert.match(text, /cannot draw the game/);
  assert.match(text, /WebGL/);
  assert.match(text, /another browser/);
  consoleErrors.splice(0);  // the missing WebGL was the point
  await context.close();
});

// The page's clock replaced by one the test turns: refreshes of 100 ms (10 a second) must still
// step 6 frames each, and a 10 s stall at most the catch-up bound.
test('game time stays true at 10 frames a second and a long stall does not race', async () => {
  const { context, page } = await open({ width: 390, height: 844 }, {
    store: kConsentGiven,
    init: () => {
      let now = 1000;
      let queue = [];
      performance.now = () => now;
      window.requestAnimationFrame = (cb) => { queue.push(cb); return queue.length; };
      window.orvTick = (ms) => {
        now += ms;
        const due = queue;
        queue = [];
        due.forEach((cb) => cb(now));
      };
      window.orvQueued = () => queue.length;
    },
  });
  // Polled on a timer: the page's own animation frames are the test's now.
  await page.waitForFunction(() => window.Module._orvantide_frame && window.orvQueued() > 0, null,
                             { timeout: 20000, polling: 100 });
  const frames = await page.evaluate(() => {
    window.orvTick(100);
    const start = window.Module._orvantide_frame();
    for (let i = 0; i < 30; i++) window.orvTick(100);
    const after = window.Module._orvantide_frame();
    window.orvTick(10000);
    return [after - start, window.Module._orvantide_frame() - after];
  });
  assert.deepEqual(frames, [180, 8]);
  await context.close();
});

// ---- the design area's shape

// The consent screen as the headless host draws it once its popup has grown in.
let consentShot;
function consentPixel(x, y) {
  if (!consentShot) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvantide-web-fit-'));
    fs.writeFileSync(path.join(dir, 'consent.txt'), 'wait 2\nshot consent\n');
    execFileSync(headless, ['--assets', assets, '--script', path.join(dir, 'consent.txt'), '--shots', dir]);
    consentShot = decodePng(path.join(dir, 'consent.png'));
    fs.rmSync(dir, { recursive: true, force: true });
  }
  const i = ((960 - y) * 640 + x) * 4;
  return Array.from(consentShot.rgba.subarray(i, i + 3));
}

const kBands = [38, 74, 140];
const near = (a, b, tolerance) => a.every((v, i) => Math.abs(v - b[i]) <= tolerance);

for (const fit of ['keep', 'stretch']) {
  test(`with the ${fit} fit the agree button is hit where it is drawn and the bands take no touch`, async () => {
    const sizes = { 'portrait phone': { width: 390, height: 844 }, 'landscape phone': { width: 844, height: 390 },
                    'desktop window': { width: 1280, height: 800 } };
    for (const [name, viewport] of Object.entries(sizes)) {
      const { context, page } = await open(viewport, { query: fit === 'stretch' ? '&fit=stretch' : '' });
      await waitForEvent(page, { event: 'scene', name: 'GDPRScene' });
      await page.waitForTimeout(2000);  // the popup grows in
      const f = fitOf(viewport, fit);
      const agree = toPage(viewport, ...kAgree, fit);
      // The button's green, under its lettering.
      const green = toPage(viewport, kAgree[0], kAgree[1] - 20, fit);
      const drawn = await pagePixel(page, Math.round(green.x), Math.round(green.y));
      assert.ok(near(drawn, consentPixel(kAgree[0], kAgree[1] - 20), 40), `${name}: ${drawn} is not the agree button`);
      // Taps beside or above the design area, and on the banner strip, reach nothing: one of
      // them is where the agree button would be with the design area stretched over the window.
      const stretched = toPage(viewport, ...kAgree, 'stretch');
      const bands = [];
      if (f.x >= 2) bands.push([f.x / 2, agree.y], [viewport.width - f.x / 2, agree.y]);
      if (f.y >= 2) bands.push([agree.x, f.y / 2], [agree.x, f.y + f.h + f.y / 2]);
      const off = [...bands, [agree.x, viewport.height - f.strip / 2]];
      if (stretched.x >= f.x + f.w || stretched.y >= f.y + f.h) off.push([stretched.x, stretched.y]);
      assert.equal(bands.length > 0, fit === 'keep', name);
      for (const [x, y] of bands) {
        assert.deepEqual(await pagePixel(page, Math.round(x), Math.round(y)), kBands, `${name}: band colour`);
      }
      for (const [x, y] of off) await page.mouse.click(x, y);
      await page.waitForTimeout(300);
      assert.ok(!(await events(page)).some((e) => e.name === 'MainScene'), `${name}: a tap off the game agreed`);
      await page.mouse.click(agree.x, agree.y);
      await waitForEvent(page, { event: 'scene', name: 'MainScene' });
      await context.close();
    }
  });
}

// ---- installable and offline

// A copy of the build on a server of its own, which a test may stop or change under the page.
async function ownServer() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvantide-web-app-'));
  fs.cpSync(webDir, dir, { recursive: true });
  const own = await serve(dir, 0, '127.0.0.1');
  return { dir, server: own, url: `http://127.0.0.1:${own.address().port}/` };
}

// The server gone and the browser offline, then a reload: what the page gets comes from the
// worker's cache alone.
async function goOffline(own, context, page) {
  own.server.closeAllConnections();
  await new Promise((r) => own.server.close(r));
  await context.setOffline(true);
  await page.reload();
}

async function controlledBy(page) {
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 30000 });
  return page.evaluate(async () => {
    const keys = await caches.keys();
    return keys.filter((k) => k.startsWith('orvantide-'));
  });
}

test('Chromium finds the app installable: a valid manifest and no installability errors', async () => {
  // A profile of its own: Chromium installs nothing from an incognito window.
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'orvantide-web-profile-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.CHROMIUM || 'chromium', viewport: { width: 390, height: 844 },
  });
  const page = context.pages()[0] || await context.newPage();
  await page.goto(base + '?events=1');
  await waitForEvent(page, { event: 'scene', name: 'GDPRScene' });
  await controlledBy(page);
  const cdp = await context.newCDPSession(page);
  const manifest = await cdp.send('Page.getAppManifest');
  assert.deepEqual(manifest.errors, []);
  const parsed = JSON.parse(manifest.data);
  assert.equal(parsed.display, 'standalone');
  assert.equal(parsed.orientation, 'portrait');
  assert.ok(parsed.icons.some((i) => i.purpose === 'maskable'));
  const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
  assert.deepEqual(installabilityErrors, []);
  // Standalone pages hide it; a page in a tab offers full screen.
  assert.equal(await page.isVisible('#fullscreen'), true);
  await context.close();
  fs.rmSync(profile, { recursive: true, force: true });
});

test('the worker caches what the page loads, its tab icon included, and leaves the installer its icon sizes', () => {
  const source = fs.readFileSync(path.join(webDir, 'sw.js'), 'utf8');
  const cached = JSON.parse(source.match(/const FILES = (.*);/)[1]);
  for (const f of ['./', 'index.html', 'orvantide.js', 'orvantide.wasm', 'orvantide.data', 'privacy.html', 'icons/icon-192.png']) {
    assert.ok(cached.includes(f), `${f} is not cached`);
    assert.ok(f === './' || fs.existsSync(path.join(webDir, f)), `${f} is not in the build`);
  }
  const icons = JSON.parse(fs.readFileSync(path.join(webDir, 'manifest.webmanifest'), 'utf8')).icons.map((i) => i.src);
  for (const icon of icons.filter((src) => src !== 'icons/icon-192.png')) assert.ok(!cached.includes(icon), `${icon} is cached`);
});

test('after one visit the game starts and plays from the consent screen into level 1 with no network', { timeout: 90000 }, async () => {
  const own = await ownServer();
  const viewport = { width: 390, height: 844 };
  const context = await browser.newContext({ viewport });
  const page = await context.newPage();
  await page.goto(own.url + '?events=1');
  assert.equal((await controlledBy(page)).length, 1);
  await goOffline(own, context, page);
  await waitForEvent(page, { event: 'scene', name: 'GDPRScene' });
  await page.waitForTimeout(1500);
  await tap(page, viewport, ...kAgree);
  await waitForEvent(page, { event: 'scene', name: 'MainScene' });
  await page.waitForTimeout(12000);  // the menu's opening brings Play down to its place
  await tap(page, viewport, 99, 197);
  await waitForEvent(page, { event: 'scene', name: 'AlarmScene' });
  await context.close();
  fs.rmSync(own.dir, { recursive: true, force: true });
});

test('a changed build is taken whole when the game is next opened, and saved progress stays', { timeout: 90000 }, async () => {
  const own = await ownServer();
  const context = await browser.newContext({ viewport: { width: 390, height: 844 } });
  let page = await context.newPage();
  await page.goto(own.url);
  const first = await controlledBy(page);
  await page.evaluate(() => window.localStorage.setItem('orvantide.store', '{\n  "UserConsent": true,\n  "level": 3\n}\n'));
  // A new build: another page and so another version of the worker.
  const index = path.join(own.dir, 'index.html');
  fs.writeFileSync(index, fs.readFileSync(index, 'utf8').replace('<title>', '<meta name="orvantide-build" content="2">\n<title>'));
  for (const f of ['index.html.br', 'index.html.gz']) fs.rmSync(path.join(own.dir, f));
  execFileSync('node', [path.join(root, 'tools/offline-web.mjs'), path.join(root, 'hosts/web/sw.js'), own.dir]);
  for (const f of ['sw.js.br', 'sw.js.gz']) fs.rmSync(path.join(own.dir, f), { force: true });
  // What the page shows; '?' while it has no document to ask (a load that has not come).
  const build = (p) => Promise.race([
    p.evaluate(() => document.querySelector('meta[name="orvantide-build"]')?.content || '1'),
    new Promise((r) => setTimeout(() => r('?'), 5000)),
  ]).catch(() => '?');
  assert.equal(await build(page), '1');
  // The browser looks for a new worker when it likes; the test asks at once and waits until the
  // new worker holds the new build whole. The game is running, so the new build waits until no
  // page of the game is open: a reload keeps the old one, the next opening takes the new.
  await page.evaluate(async () => {
    const reg = await navigator.serviceWorker.getRegistration();
    await reg.update();
    const w = reg.installing;
    if (w) await new Promise((done) => w.addEventListener('statechange', () => { if (w.state !== 'installing') done(); }));
  });
  await page.reload();
  assert.equal(await build(page), '1', 'a running build is kept over a reload');
  // The browser lets the waiting worker take over once the last page is gone, in its own time.
  for (let i = 0; i < 4 && (await build(page)) !== '2'; i++) {
    await page.close();
    await new Promise((r) => setTimeout(r, 500));
    page = await context.newPage();
    await page.goto(own.url, { timeout: 15000 }).catch(() => {});
  }
  assert.equal(await build(page), '2');
  const now = await controlledBy(page);
  assert.equal(now.length, 1, 'the old cache is removed');
  assert.notDeepEqual(now, first);
  assert.match(await page.evaluate(() => window.localStorage.getItem('orvantide.store')), /"level": 3/);
  await context.close();
  own.server.close();
  fs.rmSync(own.dir, { recursive: true, force: true });
});

// The pictures of levels 2 to 5 are not part of a first visit: the map fetches them when it
// shows, and a level chosen before they are here waits with the car at it. A failed fetch that
// nobody waited for is tried again at the next choice; one a level waited for is told on the
// page and gives the map back to the child.
test('the later levels\' pictures come when the map asks, and a chosen level waits for them', { timeout: 120000 }, async () => {
  const viewport = { width: 390, height: 844 };
  const asked = [];
  let answer = 'abort';
  let release;
  const held = new Promise((r) => { release = r; });
  const { context, page } = await open(viewport, {
    store: '{\n  "UserConsent": true,\n  "level": 2\n}\n', worker: false,
    route: { url: /\/levels-[0-9a-f]+\.zip$/, handler: async (r) => {
      asked.push(answer);
      if (answer === 'abort') return r.abort('internetdisconnected');
      await held;
      return r.continue();
    } },
  });
  await waitForEvent(page, { event: 'scene', name: 'MainScene' });
  await page.waitForTimeout(12000);  // the menu's opening brings Play down to its place
  assert.deepEqual(asked, [], 'the menu needs none of it');
  await tap(page, viewport, 99, 197);
  await waitForEvent(page, { event: 'scene', name: 'AlarmScene' });
  await page.keyboard.press('Escape');
  await waitForEvent(page, { event: 'scene', name: 'SelectionScene' });
  await page.waitForTimeout(1000);
  assert.deepEqual(asked, ['abort'], 'the map fetches ahead as it shows');
  assert.equal(await page.isVisible('#notice'), false, 'nobody waited for it');

  const level2 = [223, 287];
  await tap(page, viewport, ...level2);
  await waitForEvent(page, { event: 'log', text: 'level map: level 2 could not get its pictures; the map stays' });
  assert.deepEqual(asked, ['abort', 'abort']);
  assert.equal(await page.isVisible('#notice'), true);
  assert.match(await page.textContent('#notice'), /could not be downloaded.*internet connection/s);
  await page.click('#notice');

  answer = 'hold';
  await page.waitForTimeout(500);
  await tap(page, viewport, ...level2);
  await waitForEvent(page, { event: 'log', text: 'level map: level 2 waits for its pictures' });
  await page.waitForTimeout(2000);
  assert.equal((await events(page)).filter((e) => e.event === 'scene').pop().name, 'SelectionScene');
  release();
  await waitForEvent(page, { event: 'scene', name: 'OrvantideDressupScene' });
  await page.waitForTimeout(1500);
  const missing = (await events(page)).filter((e) => e.event === 'missing_asset');
  assert.deepEqual(missing, []);
  await context.close();
  // The browser reports each refused download as an error of its own; they were the point.
  for (let i = consoleErrors.length - 1; i >= 0; i--)
    if (/ERR_INTERNET_DISCONNECTED/.test(consoleErrors[i])) consoleErrors.splice(i, 1);
});

// Once fetched through the worker, the later levels play with no network.
test('levels 2 to 5 play offline once the map has fetched them', { timeout: 90000 }, async () => {
  const own = await ownServer();
  const viewport = { width: 390, height: 844 };
  const context = await browser.newContext({ viewport });
  await context.addInitScript(() => window.localStorage.setItem('orvantide.store', '{\n  "UserConsent": true,\n  "level": 2\n}\n'));
  const page = await context.newPage();
  await page.goto(own.url + '?events=1');
  await controlledBy(page);
  const sawPackage = [];
  page.on('response', (r) => { if (/levels-[0-9a-f]+\.zip$/.test(r.url())) sawPackage.push(r.status()); });
  // A screen opened by name waits for every picture first, as a scripted session does.
  await page.goto(own.url + '?events=1&start=SelectionScene');
  await waitForEvent(page, { event: 'scene', name: 'SelectionScene' });
  assert.deepEqual(sawPackage, [200]);
  await goOffline(own, context, page);
  await waitForEvent(page, { event: 'scene', name: 'SelectionScene' });
  await page.waitForTimeout(1000);
  await tap(page, viewport, 223, 287);
  await waitForEvent(page, { event: 'scene', name: 'OrvantideDressupScene' });
  await page.waitForTimeout(1500);
  assert.deepEqual((await events(page)).filter((e) => e.event === 'missing_asset'), []);
  await context.close();
  fs.rmSync(own.dir, { recursive: true, force: true });
});

test('nothing went to the console as an error', () => {
  assert.deepEqual(consoleErrors, []);
});
