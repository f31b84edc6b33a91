// Frames a second the web page draws, scene by scene, in Debian's Chromium (its software GPU on a
// machine without one): each scene opened straight with ?start=, given a moment to settle, then
// the page's animation frames counted for a few seconds; the median of several runs, at a phone's
// 390 x 844 CSS pixels with 3 device pixels per CSS pixel and with 1.
// Not a test: `bash tools/measure-web-fps.sh` prints the figures the web README quotes.
//   node measure-fps.mjs [--runs N] [--seconds S] [--settle S] [--scenes A,B,...] [--scales 3,1]
//                        [DIR]
import path from 'node:path';
import { chromium } from 'playwright-core';
import { serve } from './serve.mjs';

const here = path.dirname(new URL(import.meta.url).pathname);
const options = { runs: 3, seconds: 4, settle: 2, scales: [3, 1], dir: path.join(here, '../../build-web/web'),
                  scenes: ['SelectionScene', 'CarResuceScene', 'GDPRScene', 'MainScene', 'AlarmScene',
                           'CleaningScene', 'PushingScene', 'CyclingScene', 'SideBend',
                           'OrvantideDressupScene', 'CardScene', 'GunShootingMiniGame', 'PoliceCarMinigame',
                           'CatRescueScene', 'JumpingMiniGame', 'OldManRescueScene', 'PoliceBikeMinigame',
                           'LastScene'] };
const args = process.argv.slice(2);
for (let i = 0; i < args.length; ++i) {
  const a = args[i];
  if (a === '--runs') options.runs = Math.max(1, Number(args[++i]));
  else if (a === '--seconds') options.seconds = Math.max(1, Number(args[++i]));
  else if (a === '--settle') options.settle = Math.max(0, Number(args[++i]));
  else if (a === '--scenes') options.scenes = args[++i].split(',');
  else if (a === '--scales') options.scales = args[++i].split(',').map(Number);
  else options.dir = a;
}

const server = await serve(options.dir, 0, '127.0.0.1');
const base = `http://127.0.0.1:${server.address().port}/`;
const browser = await chromium.launch({ executablePath: process.env.CHROMIUM || 'chromium' });
{
  const probe = await browser.newPage();
  const gpu = await probe.evaluate(() => {
    const gl = document.createElement('canvas').getContext('webgl');
    const info = gl && gl.getExtension('WEBGL_debug_renderer_info');
    return gl ? (info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : gl.getParameter(gl.RENDERER)) : 'no WebGL';
  });
  await probe.close();
  console.log(`Chromium ${browser.version()}, WebGL on ${gpu}; ${options.runs} runs of ${options.seconds} s after ${options.settle} s`);
}

// The page's animation frames over `seconds`, as frames a second.
async function frameRate(page, seconds) {
  return page.evaluate((ms) => new Promise((done) => {
    let frames = 0, first = 0;
    function tick(t) {
      if (frames === 0) first = t;
      if (t - first >= ms) { done(1000 * frames / (t - first)); return; }
      ++frames;
      requestAnimationFrame(tick);
    }
    requestAnimationFrame(tick);
  }), seconds * 1000);
}

const median = (v) => { const s = [...v].sort((a, b) => a - b); return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2; };
const results = {};
for (const scale of options.scales) {
  const key = `390x844x${scale}`;
  results[key] = {};
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: scale });
  const page = await context.newPage();
  page.on('pageerror', (e) => console.error(`page error: ${e.message}`));
  for (const scene of options.scenes) {
    const rates = [];
    for (let run = 0; run < options.runs; ++run) {
      await page.goto(`${base}?events=1&start=${encodeURIComponent(scene)}`);
      await page.waitForFunction((name) => (window.orvantideEvents || []).some((e) => e.event === 'scene' && e.name === name),
                                 scene, { timeout: 60000 });
      await page.waitForTimeout(options.settle * 1000);
      rates.push(await frameRate(page, options.seconds));
    }
    results[key][scene] = median(rates);
    console.log(`${key.padEnd(11)} ${scene.padEnd(22)} ${results[key][scene].toFixed(1).padStart(5)} fps  (runs: ${rates.map((r) => r.toFixed(1)).join(', ')})`);
  }
  await context.close();
}
await browser.close();
server.close();

// The goals the web README reports against.
const x3 = results['390x844x3'], x1 = results['390x844x1'];
if (x3 && x3.SelectionScene && x3.CarResuceScene)
  console.log(`390x844x3: the road accident at ${(100 * x3.CarResuceScene / x3.SelectionScene).toFixed(0)} % of the level map's rate (goal: at least 80 %)`);
if (x1) {
  const below = Object.entries(x1).filter(([, fps]) => fps < 59);
  console.log(`390x844x1: ${below.length === 0 ? 'every scene at 60' : 'below 60: ' + below.map(([s, f]) => `${s} ${f.toFixed(1)}`).join(', ')}`);
}
