// What each page costs in the browser, against what the browser costs for a bare page: the site
// served locally and opened in headless Chromium with the simulated bench, the processor time of
// all the browser's processes from /proc (percent of one core; "page %" the page's own renderer
// process, "GPU %" the browser's graphics process, which composites the page and draws WebGL on
// the processor when there is no graphics card).
//
// The floor is a bare canvas the picture's size that changes 8 x 8 of its pixels at every
// animation frame: no page that shows 60 changed pictures a second can cost less. What the
// browser costs for it moves by several points from one minute to the next on a shared machine
// (and more under load), so one floor for a whole run cannot tell a page 3 points over it. Each
// page is measured against the floor in rounds instead, both at the same time, each in a fresh
// context of a browser of its own (the two browsers swap roles from round to round), so that
// what the machine does meanwhile weighs on both alike; with --together no, one after the other
// in one browser (floor first in even rounds, page first in odd ones). "over floor" is the
// median of the rounds' differences, "spread" their lowest and highest. A page is measured from
// 5 s after it opened (in its first seconds the browser compiles its busiest code again with its
// optimising compiler, once), the floor from 3 s after it opened.
//
// After its last round each page is probed: the key-to-picture latency (from a key event in the
// page to the first shown picture that differs where the page does not move by itself,
// median/max of five presses) and how often a page that waits wakes up (the program's waits
// begun, over 5 s; 0 for a page that sleeps until an event). Pages that wait for a key are
// measured in one round. Prints one table. Not a test (it takes its time: about 12 s a round).
//
//   node tools/measure_web.mjs --site DIR [--chromium PATH] [--seconds N] [--rounds N]
//        [--pages REGEX] [--together no] [--presenter webgl|webgl-software|2d]
//        [--flags "CHROMIUM FLAGS"] [--floor yes] [--against SITE]
//
// --against SITE measures each page against the same page of another build's site (in place of
// the floor), the same way: what a change to the program does to each page's cost.
//
// --floor yes measures, instead of the suite, the bare pages against the floor: one that asks for
// every animation frame and changes nothing, the floor itself (what the method gives for two
// equal pages: its own error), and one that changes its pixels 60 times a second from a timer.
//
// --presenter draws the picture that way (see platform/web/display.js; the page's own choice
// otherwise).
//
// playwright-core comes from tests/web/node_modules (npm ci there).
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, '../tests/web/package.json'));
const { chromium } = require('playwright-core');

const args = {
  site: '', chromium: '/usr/bin/chromium', seconds: '5', rounds: '4', pages: '', together: 'yes', presenter: '',
  flags: '', floor: '', against: '',
};
for (let i = 2; i < process.argv.length; i += 2) {
  const name = process.argv[i].replace(/^--/, '');
  if (!(name in args)) throw new Error(`unknown option ${process.argv[i]}`);
  args[name] = process.argv[i + 1];
}
if (!args.site && !args.floor) throw new Error('--site DIR is missing');
const site = path.resolve(args.site || '.');
const seconds = Number(args.seconds), rounds = Math.max(1, Number(args.rounds));
const together = args.together !== 'no';

// Each page: its name in ?open= (the menu's own start for the menu), and the key whose answer is
// timed. Pages that wait for a key are measured once, against the floor of one round.
const pages = [
  { name: 'main menu', open: '', probe: 'ArrowDown', still: true },
  { name: 'power sub-menu', open: 'power-supplies', probe: 'ArrowDown', still: true },
  { name: 'transformer', open: 'transformer-principle', probe: 'ArrowDown' },
  { name: 'half-wave rectifier', open: 'half-wave-rectifier', probe: '+', still: true },
  { name: 'bi-phase rectifier', open: 'full-wave-bi-phase-rectifier', probe: '+', still: true },
  { name: 'bridge rectifier', open: 'full-wave-bridge-rectifier', probe: '+', still: true },
  { name: 'negative and dual-rail', open: 'negative-and-dual-rail-supplies', probe: 'ArrowDown', still: true },
  { name: 'simple diode', open: 'simple-diode', probe: '+' },
  { name: 'LED', open: 'light-emitting-diode', probe: 'ArrowUp' },
  { name: 'zener', open: 'zener-diode', probe: 'ArrowUp', still: true },
  { name: 'port display', open: 'parallel-port-data-display-set', probe: '1' },
  { name: 'frequency counter', open: 'computer-as-frequency-counter', probe: 'b' },
  { name: 'pulse recorder', open: 'pulse-input-waveform-display', probe: '+' },
  // '-': the scope starts at its slowest rate, where '+' changes no digit.
  { name: 'analogue scope', open: 'analogue-input-waveform-display', probe: '-' },
  { name: 'converter demo', open: 'analogue-digital-analogue-demo', probe: '+' },
  { name: 'converter demo, binary step', open: 'analogue-digital-analogue-demo', keys: ['b'], probe: '+' },
  { name: 'logic demo', open: 'digital-sampling-and-logic-demo', probe: '+' },
];

// The bare page: how=still|frames|timer.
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
window.frames_ = 0;
function step() {
  ++window.frames_;
  if (how !== 'still') {
    img.data.fill(++k & 255);
    ctx.putImageData(img, (k * 7) % (c.width - 8), 100);
  }
  if (how === 'timer') setTimeout(step, 1000 / 60); else requestAnimationFrame(step);
}
step();
</script></body></html>`;
const bareFloor = { name: 'bare canvas, 60 changes/s', bare: 'frames' };
const floorPages = [
  { name: 'bare canvas, still frames', bare: 'still' },
  { ...bareFloor, name: 'bare canvas, itself' },
  { name: 'bare canvas, 60 by a timer', bare: 'timer' },
];

const types = {
  '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.css': 'text/css',
  '.png': 'image/png', '.webmanifest': 'application/manifest+json',
};
// Serves a site folder (and the bare page): resolves to its address.
const servers = [];
async function serve(dir) {
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    if (name === '/floor.html') {
      res.writeHead(200, { 'Content-Type': 'text/html' }).end(floorPage);
      return;
    }
    const file = path.join(dir, name === '/' ? 'index.html' : name);
    if (!file.startsWith(dir) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  servers.push(server);
  return `http://127.0.0.1:${server.address().port}/`;
}
const base = await serve(site);
const againstBase = args.against ? await serve(path.resolve(args.against)) : '';

const hz = 100;  // USER_HZ, the unit of /proc/PID/stat's times on Linux
// The processor ticks of each process under root (root included), by process id.
function treeTicks(root) {
  const all = new Map();
  for (const d of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${d}/stat`, 'utf8');
      const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const cmdline = fs.readFileSync(`/proc/${d}/cmdline`, 'utf8');
      const type = cmdline.includes('--type=renderer') ? 'renderer'
        : cmdline.includes('--type=gpu-process') ? 'gpu' : '';
      all.set(Number(d), { ppid: Number(f[1]), ticks: Number(f[11]) + Number(f[12]), type });
    } catch { /* gone */ }
  }
  const tree = new Map();
  const walk = (pid) => {
    const p = all.get(pid);
    if (p) tree.set(pid, p);
    for (const [c, info] of all) if (info.ppid === pid) walk(c);
  };
  walk(root);
  return tree;
}
// Percent of one core between two snapshots: a process that ended in between counts nothing
// (its last ticks are not known; a context is closed well before the next measurement begins),
// one that began counts all its ticks.
function usage(a, b) {
  let total = 0, page = 0, gpu = 0;
  for (const [pid, p] of b) {
    const before = a.get(pid);
    const ticks = p.ticks - (before ? before.ticks : 0);
    total += ticks;
    if (p.type === 'renderer') page += ticks;
    if (p.type === 'gpu') gpu += ticks;
  }
  const percent = (ticks) => 100 * ticks / hz / seconds;
  return { total: percent(total), page: percent(page), gpu: percent(gpu) };
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A browser and the id of its first process (a child of this one, the one that came with it).
const children = () => [...treeTicks(process.pid).entries()].filter(([, p]) => p.ppid === process.pid)
  .map(([pid]) => pid);
async function launch() {
  const before = new Set(children());
  const browser = await chromium.launch({
    executablePath: args.chromium, headless: true, args: args.flags.split(' ').filter(Boolean),
  });
  const pid = children().find((c) => !before.has(c));
  if (!pid) throw new Error('the browser\'s process is not found');
  return { browser, pid };
}
const browsers = together ? [await launch(), await launch()] : [await launch()];

// Opens what in a fresh context of browser and lets it settle: { context, page }.
async function open(browser, what) {
  const context = await browser.browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  if (what.bare) {
    await page.goto(`${base}floor.html?how=${what.bare}`);
    return { context, page, settle: 3000 };
  }
  if (args.presenter) await page.addInitScript((p) => { window.Module = { voltwisePresenter: p }; }, args.presenter);
  const at = what.base || base;
  await page.goto(what.open ? `${at}?open=${what.open}` : at);
  await page.waitForFunction(() => window.Module && window.Module.voltwise && window.Module.voltwise.indices(),
    null, { timeout: 60000 });
  for (const k of what.keys || []) {
    await sleep(300);
    await page.keyboard.press(k);
  }
  return { context, page, settle: 5000 };
}

// Frames shown so far: a bare page's steps, a suite page's pictures offered to the canvas.
const framesOf = (page) => page.evaluate(() => (window.Module && window.Module.voltwise
  ? window.Module.voltwise.presentCost().frames : window.frames_ || 0));

// Measures the opened ones over the same seconds, each settled: their usages, in order, each
// with its frames a second (a browser short of processor time gives the bare page fewer).
async function measure(opened) {
  await sleep(Math.max(...opened.map((o) => o.settle)));
  const fa = await Promise.all(opened.map((o) => framesOf(o.page)));
  const a = opened.map((o) => treeTicks(o.root));
  await sleep(seconds * 1000);
  const b = opened.map((o) => treeTicks(o.root));
  const fb = await Promise.all(opened.map((o) => framesOf(o.page)));
  return opened.map((o, i) => ({ ...usage(a[i], b[i]), fps: (fb[i] - fa[i]) / seconds }));
}

// One round of what against the floor: what's usage, the floor's, and, when asked, what's probe
// (taken after the measurement, the page still open).
async function round(what, r, probing) {
  const floor = args.against && !what.bare ? { ...what, base: againstBase } : bareFloor;
  const probeAndClose = async (o) => {
    const probed = probing ? await probe(o.page, what.probe) : null;
    await o.context.close();
    return probed;
  };
  if (together) {
    const [forWhat, forFloor] = r % 2 === 0 ? browsers : [browsers[1], browsers[0]];
    const w = { ...(await open(forWhat, what)), root: forWhat.pid };
    const f = { ...(await open(forFloor, floor)), root: forFloor.pid };
    const [uw, uf] = await measure([w, f]);
    await f.context.close();
    return { uw, uf, probed: await probeAndClose(w) };
  }
  const root = browsers[0].pid;
  const one = async (x) => {
    const o = { ...(await open(browsers[0], x)), root };
    return { u: (await measure([o]))[0], o };
  };
  const runWhat = async () => {
    const { u, o } = await one(what);
    return { u, probed: await probeAndClose(o) };
  };
  const runFloor = async () => {
    const { u, o } = await one(floor);
    await o.context.close();
    return u;
  };
  if (r % 2 === 0) {
    const uf = await runFloor();
    const { u: uw, probed } = await runWhat();
    return { uw, uf, probed };
  }
  const { u: uw, probed } = await runWhat();
  return { uw, uf: await runFloor(), probed };
}

// Key-to-picture latency and wake-ups of a suite page that is open and settled.
async function probe(page, key) {
  const waits = () => page.evaluate(() => (window.Module && window.Module.voltwise
    ? window.Module.voltwise.status().idlePolls : 0));
  const wa = await waits();
  await sleep(5000);
  const wakes = (await waits()) - wa;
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
    await page.keyboard.press(key);
    await sleep(400);
  }
  const answers = await page.evaluate(() => window.__probe.answers.slice().sort((x, y) => x - y));
  const latency = answers.length
    ? `${answers[Math.floor(answers.length / 2)].toFixed(0)}/${answers[answers.length - 1].toFixed(0)}`
    : '-';
  return { latency, wakes: String(wakes) };
}

const median = (xs) => {
  const s = [...xs].sort((x, y) => x - y), m = Math.floor(s.length / 2);
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};
const rows = [];
const startLoad = fs.readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
const measured = args.floor ? floorPages
  : pages.filter(({ name }) => !args.pages || new RegExp(args.pages).test(name));
for (const what of measured) {
  const n = what.still ? 1 : rounds;
  const results = [];
  let probed = { latency: '-', wakes: '-' };
  for (let r = 0; r < n; ++r) {
    const { uw, uf, probed: p } = await round(what, r, r === n - 1 && !what.bare);
    if (p) probed = p;
    results.push({ uw, uf });
    process.stderr.write(`${what.name} ${r + 1}/${n}: ${uw.total.toFixed(1)} % at ${uw.fps.toFixed(0)} fps ` +
      `against ${uf.total.toFixed(1)} % at ${uf.fps.toFixed(0)} fps\n`);
  }
  const over = results.map(({ uw, uf }) => uw.total - uf.total);
  const m = (f) => median(results.map(f)).toFixed(1);
  rows.push([what.name, String(n), m((x) => x.uw.total), m((x) => x.uw.page), m((x) => x.uw.gpu), m((x) => x.uw.fps),
    m((x) => x.uf.total), m((x) => x.uf.fps), median(over).toFixed(1),
    n > 1 ? `${Math.min(...over).toFixed(1)}..${Math.max(...over).toFixed(1)}` : '-', probed.latency, probed.wakes]);
}
for (const b of browsers) await b.browser.close();
for (const server of servers) server.close();
const heads = ['rounds', 'CPU %', 'page %', 'GPU %', 'fps', args.against ? 'against %' : 'floor %',
  args.against ? 'its fps' : 'floor fps', args.against ? 'over it' : 'over floor', 'spread', 'key ms', 'wakes/5 s'];
const load = () => fs.readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
console.log(`Load average at the end: ${load()} (${os.cpus().length} processors); started at ${startLoad}.`);
console.log(`| ${'page'.padEnd(28)} | ${heads.map((h) => h.padStart(10)).join(' | ')} |`);
console.log(`|${'-'.repeat(30)}|${heads.map(() => '-'.repeat(12)).join('|')}|`);
for (const [name, ...cells] of rows)
  console.log(`| ${name.padEnd(28)} | ${cells.map((c) => String(c).padStart(10)).join(' | ')} |`);
