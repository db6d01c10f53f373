// What each page costs in the browser: the site served locally and opened in headless Chromium
// with the simulated bench; for every page the processor time of all the browser's processes over
// SECONDS (from /proc, percent of one core; "page %" the page's own renderer process, without
// the browser's graphics process, which draws WebGL on the processor when there is no graphics
// card), then the key-to-picture latency: the time from a key
// event in the page to the first shown picture that differs where the page does not move by
// itself (median/max of five presses), and how often a page that waits wakes up (the program's
// waits begun, over 5 s; 0 for a page that sleeps until an event). The first row is the floor, a
// bare canvas that changes 8 x 8 pixels at every animation frame, measured in the same run, and
// "over floor" is each page's CPU % less the floor's; the second row, the same canvas changed from
// a timer, is what a page that asks for no animation frames could cost at least. A page is
// measured from 5 s after it opened: in its first seconds the browser compiles its busiest code
// again with its optimising compiler, once. Prints one table. Not a test (it takes its time).
//
//   node tools/measure_web.mjs --site DIR [--chromium PATH] [--seconds N] [--pages REGEX]
//        [--presenter webgl|webgl-software|2d] [--flags "CHROMIUM FLAGS"] [--floor yes]
//
// --floor yes measures, instead of the suite, what the browser itself costs for a bare page: a
// canvas the picture's size that asks for every animation frame and changes nothing; that
// changes 8 x 8 of its pixels at every animation frame; and that changes them 60 times a second
// from a timer. No page that shows 60 changed pictures a second can cost less than that.
//
// --presenter draws the picture that way (see platform/web/display.js; the page's own choice
// otherwise); "GPU %" is the browser's graphics process alone.
//
// playwright-core comes from tests/web/node_modules (npm ci there).
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, '../tests/web/package.json'));
const { chromium } = require('playwright-core');

const args = { site: '', chromium: '/usr/bin/chromium', seconds: '10', pages: '', presenter: '', flags: '',
  floor: '' };
for (let i = 2; i < process.argv.length; i += 2) args[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
if (!args.site && !args.floor) throw new Error('--site DIR is missing');
const site = path.resolve(args.site);

const down = (n) => Array(n).fill('ArrowDown');
// page, keys from the main menu, the key whose answer is timed
const pages = [
  ['main menu', [], 'ArrowDown'],
  ['power sub-menu', [...down(9), 'ArrowRight', 'Enter'], 'ArrowDown'],
  ['transformer', [...down(9), 'ArrowRight', 'Enter', 'Enter'], 'ArrowDown'],
  ['simple diode', [...down(7), 'Enter'], '+'],
  ['LED', [...down(8), 'Enter'], 'ArrowUp'],
  ['zener', [...down(9), 'Enter'], 'ArrowUp'],
  ['port display', [...down(10), 'Enter'], '1'],
  ['frequency counter', [...down(11), 'Enter'], 'b'],
  ['pulse recorder', [...down(12), 'Enter'], '+'],
  // '-': the scope starts at its slowest rate, where '+' changes no digit.
  ['analogue scope', [...down(13), 'Enter'], '-'],
  ['converter demo', [...down(14), 'Enter'], '+'],
  ['converter demo, binary step', [...down(14), 'Enter', 'b'], '+'],
  ['logic demo', [...down(15), 'Enter'], '+'],
];

// The bare page of --floor: how=still|frames|timer.
const floorPage = `<!doctype html><html><body style="margin:0;background:#000">
<canvas id="c" width="1024" height="768" style="position:fixed;left:128px;top:16px;image-rendering:pixelated"></canvas>
<script>
const how = new URLSearchParams(location.search).get('how');
const c = document.getElementById('c');
const ctx = c.getContext('2d', { alpha: false, desynchronized: true });
ctx.fillStyle = '#0000aa';
ctx.fillRect(0, 0, c.width, c.height);
const img = ctx.createImageData(8, 8);
let k = 0;
function step() {
  if (how !== 'still') {
    img.data.fill(++k & 255);
    ctx.putImageData(img, (k * 7) % (c.width - 8), 100);
  }
  if (how === 'timer') setTimeout(step, 1000 / 60); else requestAnimationFrame(step);
}
step();
</script></body></html>`;
const floorPages = [
  ['bare canvas, still frames', 'still'],
  ['bare canvas, 60 changes/s', 'frames'],
  ['bare canvas, 60 by a timer', 'timer'],
];

const types = {
  '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.css': 'text/css',
  '.png': 'image/png', '.webmanifest': 'application/manifest+json',
};
const server = http.createServer((req, res) => {
  const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
  if (name === '/floor.html') {
    res.writeHead(200, { 'Content-Type': 'text/html' }).end(floorPage);
    return;
  }
  const file = path.join(site, name === '/' ? 'index.html' : name);
  if (!file.startsWith(site) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
    res.writeHead(404).end();
    return;
  }
  res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
  fs.createReadStream(file).pipe(res);
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const base = `http://127.0.0.1:${server.address().port}/`;

const hz = 100;  // USER_HZ, the unit of /proc/PID/stat's times on Linux
function treeTicks(root) {
  const children = new Map();
  for (const d of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${d}/stat`, 'utf8');
      const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const cmdline = fs.readFileSync(`/proc/${d}/cmdline`, 'utf8');
      const renderer = cmdline.includes('--type=renderer'), gpu = cmdline.includes('--type=gpu-process');
      children.set(Number(d), { ppid: Number(f[1]), ticks: Number(f[11]) + Number(f[12]), renderer, gpu });
    } catch { /* gone */ }
  }
  let total = 0, page = 0, gpu = 0;
  const walk = (pid) => {
    const p = children.get(pid);
    if (p && pid !== root) {
      total += p.ticks;
      if (p.renderer) page += p.ticks;
      if (p.gpu) gpu += p.ticks;
    }
    for (const [c, info] of children) if (info.ppid === pid) walk(c);
  };
  walk(root);
  return { total, page, gpu };
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const browser = await chromium.launch({
  executablePath: args.chromium, headless: true, args: args.flags.split(' ').filter(Boolean),
});
// The browser's processes: everything started under this one, which itself is left out.
const root = process.pid;
const rows = [];
const floorRow = [floorPages[1][0], floorPages[1][1], '', true];
const measured = args.floor ? floorPages.map(([name, how]) => [name, how, '', true])
  : [floorRow, [floorPages[2][0], floorPages[2][1], '', true],
    ...pages.filter(([name]) => !args.pages || new RegExp(args.pages).test(name))];
let floorCpu = NaN;
for (const [name, keys, probe, bare] of measured) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  if (bare) {
    await page.goto(`${base}floor.html?how=${keys}`);
  } else {
    if (args.presenter) await page.addInitScript((p) => { window.Module = { voltwisePresenter: p }; }, args.presenter);
    await page.goto(base);
    await page.waitForFunction(() => window.Module && window.Module.voltwise && window.Module.voltwise.indices(),
      null, { timeout: 60000 });
    await sleep(1000);
    for (const k of keys) {
      await page.keyboard.press(k);
      await sleep(300);
    }
  }
  await sleep(bare ? 1500 : 5000);
  const waits = () => page.evaluate(() => (window.Module && window.Module.voltwise
    ? window.Module.voltwise.status().idlePolls : 0));
  const wa = await waits();
  const a = treeTicks(root);
  await sleep(Number(args.seconds) * 1000);
  const b = treeTicks(root);
  const wakes = ((await waits()) - wa) * 5 / Number(args.seconds);
  const percent = (ticks) => (100 * ticks / hz / Number(args.seconds)).toFixed(1);
  const cpu = percent(b.total - a.total), pageCpu = percent(b.page - a.page), gpuCpu = percent(b.gpu - a.gpu);
  if (bare) {
    if (name === floorRow[0]) floorCpu = Number(cpu);
    rows.push([name, cpu, pageCpu, gpuCpu, '-', '-', '-']);
    await context.close();
    continue;
  }
  const over = Number.isNaN(floorCpu) ? '-' : (Number(cpu) - floorCpu).toFixed(1);
  // Pixels that change by themselves, then the presses.
  await page.evaluate(() => {
    const v = window.Module.voltwise;
    const shown = v.indices();
    const w = (window.__probe = {
      moving: new Uint8Array(shown.length), last: Uint8Array.from(shown), pressAt: 0, answers: [],
    });
    const present = v.present;
    v.present = (...a) => {
      present(...a);
      const px = v.indices();
      if (!px) return;
      if (!w.pressAt) {
        for (let i = 0; i < px.length; ++i) if (px[i] !== w.last[i]) w.moving[i] = 1;
      } else {
        for (let i = 0; i < px.length; ++i) {
          if (!w.moving[i] && px[i] !== w.last[i]) {
            w.answers.push(performance.now() - w.pressAt);
            w.pressAt = 0;
            break;
          }
        }
      }
      if (!w.pressAt) w.last = Uint8Array.from(px);
    };
    window.addEventListener('keydown', () => { w.pressAt = performance.now(); }, true);
  });
  await sleep(1500);
  for (let i = 0; i < 5; ++i) {
    await page.keyboard.press(probe);
    await sleep(400);
  }
  const answers = await page.evaluate(() => window.__probe.answers.slice().sort((x, y) => x - y));
  const latency = answers.length
    ? `${answers[Math.floor(answers.length / 2)].toFixed(0)}/${answers[answers.length - 1].toFixed(0)}`
    : '-';
  rows.push([name, cpu, pageCpu, gpuCpu, over, latency, wakes.toFixed(0)]);
  await context.close();
}
await browser.close();
server.close();
const heads = ['CPU %', 'page %', 'GPU %', 'over floor', 'key ms', 'wakes/5 s'];
console.log(`| ${'page'.padEnd(28)} | ${heads.map((h) => h.padStart(10)).join(' | ')} |`);
console.log(`|${'-'.repeat(30)}|${heads.map(() => '-'.repeat(12)).join('|')}|`);
for (const [name, ...cells] of rows)
  console.log(`| ${name.padEnd(28)} | ${cells.map((c) => String(c).padStart(10)).join(' | ')} |`);
