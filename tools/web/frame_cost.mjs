// What presenting a frame costs the browser's page: opens a page of the suite in headless
// Chromium, lets it run, and prints the frames presented and the average time the page spent on
// each (uploading the picture and drawing it), with and without waiting for the drawing to finish;
// then the time from a key to the picture that answers it, on the main menu.
//
//   NODE_PATH=tests/web/node_modules node tools/web/frame_cost.mjs SITE_DIR [seconds] [WxH] [dpr] [presenter]
// presenter: webgl, webgl-software or 2d (see platform/web/display.js; the page's own choice otherwise).
// The page is the transformer principle (a moving page: a frame each display frame).
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const { chromium } = require('playwright-core');

const site = path.resolve(process.argv[2] || 'build-web/site');
const seconds = Number(process.argv[3] || 5);
const [width, height] = (process.argv[4] || '1280x800').split('x').map(Number);
const dpr = Number(process.argv[5] || 1);
const presenter = process.argv[6] || '';

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.css': 'text/css' };
const server = http.createServer((req, res) => {
  const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
  const file = path.join(site, name === '/' ? 'index.html' : name);
  if (!file.startsWith(site) || !fs.existsSync(file) || !fs.statSync(file).isFile()) return res.writeHead(404).end();
  res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
  fs.createReadStream(file).pipe(res);
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const browser = await chromium.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true });
try {
  const page = await browser.newPage({ viewport: { width, height }, deviceScaleFactor: dpr });
  if (presenter) await page.addInitScript((p) => { window.Module = { voltwisePresenter: p }; }, presenter);
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  await page.waitForFunction(() => window.Module && Module.voltwise && Module.voltwise.indices(), null, { timeout: 60000 });
  // Power supplies, then the transformer principle.
  for (let i = 0; i < 24; ++i) await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  await page.waitForTimeout(500);
  await page.keyboard.press('Enter');
  await page.waitForTimeout(1000);
  const measure = async (finish) => {
    await page.evaluate((f) => { window.Module.voltwiseFinishFrames = f; }, finish);
    const before = await page.evaluate(() => Module.voltwise.presentCost());
    await page.waitForTimeout(seconds * 1000);
    const after = await page.evaluate(() => Module.voltwise.presentCost());
    const frames = after.frames - before.frames;
    return { frames, drawn: after.drawn - before.drawn, ms: (after.ms - before.ms) / Math.max(frames, 1), kind: after.kind };
  };
  const plain = await measure(false);
  const finished = await measure(true);
  const canvas = await page.evaluate(() => { const c = document.getElementById('screen'); return `${c.width} x ${c.height}`; });
  console.log(`window ${width} x ${height} at ${dpr}x, canvas ${canvas}, ${plain.kind}`);
  console.log(`presented ${plain.frames} frames (${plain.drawn} drawn) in ${seconds} s: ${plain.ms.toFixed(3)} ms a frame on the page`);
  console.log(`waiting for each to be drawn (gl.finish): ${finished.ms.toFixed(3)} ms a frame`);

  // Key to picture: from the key's event to the end of the next present.
  await page.keyboard.press('Escape');
  await page.keyboard.press('Escape');
  await page.waitForTimeout(1000);
  await page.evaluate(() => {
    const v = Module.voltwise, present = v.present;
    window.latency = { down: 0, all: [] };
    v.present = function (...a) {
      present.apply(this, a);
      if (window.latency.down) window.latency.all.push(performance.now() - window.latency.down);
      window.latency.down = 0;
    };
    window.addEventListener('keydown', () => { window.latency.down = performance.now(); }, true);
  });
  for (let i = 0; i < 20; ++i) {
    await page.keyboard.press(i % 2 ? 'ArrowUp' : 'ArrowDown');
    await page.waitForTimeout(100);
  }
  const all = await page.evaluate(() => window.latency.all);
  all.sort((a, b) => a - b);
  console.log(`main menu, key to picture: median ${all[all.length >> 1].toFixed(2)} ms, ` +
    `worst ${all[all.length - 1].toFixed(2)} ms (${all.length} keys)`);
} finally {
  await browser.close();
  server.close();
}
