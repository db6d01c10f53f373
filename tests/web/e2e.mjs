// The suite in headless Chromium, compared with the headless runner pixel for pixel.
//
//   node e2e.mjs --site DIR --suite DIR --headless PATH [--work DIR]
//        [--chromium PATH] [--only NAME]
//
// --site: the browser build's folder (index.html, voltwise.js, .wasm, .data); --suite: the data
// files that were packed into it; --headless: the native voltwise-headless. For each case of
// cases.mjs the page is served from a local server of its own (a new origin, so browser storage
// starts empty), the keys are typed into it, and when the suite waits for a key again its screen
// is compared with the runner's shot after the same keys: the colour indices the page exposes
// and the pixels on the canvas (against the shot scaled to the canvas's size by the suite's own
// sharp-bilinear routine, tests/web/scale.mjs). On a mismatch NAME-STAGE-page.png
// and the runner's NAME-STAGE-runner.png are left in the work folder.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';

import { cases } from './cases.mjs';
import { readPalettePng, writePalettePng } from './png.mjs';
import { checkClassroom } from './classroom.mjs';
import { checkPointer } from './pointer.mjs';
import { checkPresenters } from './presenters.mjs';
import { scalePicture } from './scale.mjs';
import { checkTextAlternative } from './text_alternative.mjs';

const kWidth = 640, kHeight = 350;
const kWaitMs = 60000;

function parseArgs(argv) {
  const args = { chromium: '/usr/bin/chromium', work: '', only: '' };
  for (let i = 0; i < argv.length; i += 2) {
    const name = argv[i].replace(/^--/, '');
    if (!(name in args) && !['site', 'suite', 'headless'].includes(name)) throw new Error(`bad argument ${argv[i]}`);
    args[name] = argv[i + 1];
  }
  for (const required of ['site', 'suite', 'headless'])
    if (!args[required]) throw new Error(`--${required} is missing`);
  return args;
}

const kTypes = {
  '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.css': 'text/css', '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
};

function serve(dir) {
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = path.join(dir, name === '/' ? 'index.html' : name);
    if (!file.startsWith(dir) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// A key script in the runner's syntax -> the keys to press in the page.
function pageKeys(script) {
  const names = {
    ENTER: 'Enter', ESC: 'Escape', UP: 'ArrowUp', DOWN: 'ArrowDown', LEFT: 'ArrowLeft',
    RIGHT: 'ArrowRight', HOME: 'Home', END: 'End', PGUP: 'PageUp', PGDN: 'PageDown',
  };
  const keys = [];
  for (let i = 0; i < script.length;) {
    if (script[i] === '{') {
      const end = script.indexOf('}', i);
      const token = script.slice(i + 1, end);
      if (token === 'LBRACE') keys.push({ text: '{' });
      else if (token === 'RBRACE') keys.push({ text: '}' });
      else if (names[token]) keys.push({ press: names[token] });
      else throw new Error(`key token {${token}} has no page key`);
      i = end + 1;
    } else {
      keys.push({ text: script[i++] });
    }
  }
  return keys;
}

// Stages as objects: { keys, status, fails }.
function stagesOf(testCase) {
  return testCase.stages.map((s) => (typeof s === 'string' ? { keys: s } : s));
}

function runnerShots(args, testCase, work) {
  const dir = fs.mkdtempSync(path.join(work, `${testCase.name}-dir-`));
  for (const f of fs.readdirSync(args.suite)) {
    const from = path.join(args.suite, f);
    if (fs.statSync(from).isFile() && !f.startsWith('voltwise')) fs.copyFileSync(from, path.join(dir, f));
  }
  return stagesOf(testCase).map(({ keys, fails }, stage) => {
    const shot = path.join(work, `${testCase.name}-${stage}-runner.png`);
    // Each stage goes on from the hand-off file the stage before it left, as the page does.
    const argv = ['--dir', dir, '--keys', keys, '--shot', shot, '--write-handoff'];
    if (testCase.sim) argv.push('--sim', testCase.sim);
    // A case that ends with a failing program expects the runner's exit status 1.
    const want = fails ? 1 : 0;
    const run = spawnSync(args.headless, [...argv, 'ZEMOMENU'], { encoding: 'utf8' });
    if (run.status !== want)
      throw new Error(`the runner ended with status ${run.status}, not ${want}: ${run.stderr || run.error}`);
    return { path: shot, png: readPalettePng(fs.readFileSync(shot)) };
  });
}

// Waits until every typed key is taken and the picture stands still: the suite polls for keys
// with nothing left to draw, or (a page that samples the port without pause) its picture stays
// the same for a while.
async function waitUntilWaiting(page) {
  const start = Date.now();
  await page.waitForFunction(() => {
    const v = window.Module && window.Module.voltwise;
    if (!v || !v.indices()) return false;
    const s = v.status();
    return s.keysPending === 0 && (s.emptyPolls >= 2 || s.waiting);
  }, null, { timeout: kWaitMs, polling: 20 });
  const look = () => page.evaluate(() => {
    const v = window.Module.voltwise, s = v.status(), px = v.indices();
    let h = 2166136261;
    for (let i = 0; i < px.length; ++i) h = Math.imul(h ^ px[i], 16777619);
    return { idle: s.keysPending === 0 && s.idlePolls >= 1, hash: h };
  });
  let before = await look();
  while (!before.idle) {
    if (Date.now() - start > kWaitMs) throw new Error('the picture never stood still');
    await new Promise((resolve) => setTimeout(resolve, 300));
    const now = await look();
    if (now.idle || now.hash === before.hash) return;
    before = now;
  }
}

async function pageScreen(page) {
  const got = await page.evaluate(() => {
    const toBase64 = (bytes) => {
      let s = '';
      for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
      return btoa(s);
    };
    const drawn = window.Module.voltwise.canvasPixels();
    return {
      width: drawn.width, height: drawn.height,
      indices: toBase64(window.Module.voltwise.indices()), rgba: toBase64(drawn.rgba),
      status: document.getElementById('status').textContent,
    };
  });
  return {
    ...got, indices: new Uint8Array(Buffer.from(got.indices, 'base64')),
    rgba: new Uint8Array(Buffer.from(got.rgba, 'base64')),
  };
}

// The canvas may differ from the scaled shot by this much a channel: the graphics card's
// arithmetic is not the integer routine's.
const kCanvasTolerance = 3;

// Differences between the page and the runner's shot, as lines of text (none: a match).
export function compare(screen, shot) {
  const problems = [];
  if (shot.width !== kWidth || shot.height !== kHeight) return [`the runner's shot is ${shot.width} x ${shot.height}`];
  if (Math.abs(3 * screen.width - 4 * screen.height) > 3)
    problems.push(`the canvas is ${screen.width} x ${screen.height}, not 4:3`);
  let indexDiffs = 0, colourDiffs = 0, firstIndex = '', firstColour = '';
  for (let i = 0; i < kWidth * kHeight; ++i) {
    const x = i % kWidth, y = Math.floor(i / kWidth);
    if (screen.indices[i] !== shot.indices[i]) {
      if (indexDiffs++ === 0) firstIndex = `(${x}, ${y}): page ${screen.indices[i]}, runner ${shot.indices[i]}`;
    }
  }
  const want = scalePicture(shot.indices, shot.palette, screen.width, screen.height);
  for (let i = 0; i < screen.width * screen.height; ++i) {
    const o = i * 4, w = i * 3;
    const diff = Math.max(Math.abs(screen.rgba[o] - want[w]), Math.abs(screen.rgba[o + 1] - want[w + 1]),
      Math.abs(screen.rgba[o + 2] - want[w + 2]));
    if (diff > kCanvasTolerance && colourDiffs++ === 0)
      firstColour = `(${i % screen.width}, ${Math.floor(i / screen.width)}): canvas ${screen.rgba.slice(o, o + 3).join(',')}, ` +
        `scaled shot ${want.slice(w, w + 3).join(',')}`;
  }
  if (indexDiffs) problems.push(`${indexDiffs} colour indices differ, first at ${firstIndex}`);
  if (colourDiffs) problems.push(`${colourDiffs} canvas pixels differ, first at ${firstColour}`);
  return problems;
}

async function runCase(context, args, testCase, work) {
  const shots = runnerShots(args, testCase, work);
  const server = await serve(path.resolve(args.site));
  const base = `http://127.0.0.1:${server.address().port}/`;
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  if (testCase.noStorage === 'missing')
    await page.addInitScript(() => Object.defineProperty(window, 'indexedDB', { get: () => undefined }));
  if (testCase.noStorage === 'refused')
    await page.addInitScript(() => { indexedDB.open = () => { throw new DOMException('refused', 'SecurityError'); }; });
  const failures = [];
  try {
    await page.goto(base + (testCase.sim ? `?sim=${encodeURIComponent(testCase.sim)}` : ''));
    for (const [stage, { keys, status: wantStatus }] of stagesOf(testCase).entries()) {
      if (stage > 0 && testCase.between === 'key') {
        // The suite has ended; a key starts it again.
        await page.keyboard.press('Enter');
      } else if (stage > 0) {
        // What the suite saved must be in storage before the page goes away.
        await page.waitForFunction(() => !window.Module.voltwise.status().saving, null, { timeout: kWaitMs });
        await page.reload();
      }
      await waitUntilWaiting(page);
      for (const key of pageKeys(keys)) {
        if (key.press) await page.keyboard.press(key.press);
        else await page.keyboard.type(key.text);
      }
      await waitUntilWaiting(page);
      const screen = await pageScreen(page);
      const problems = compare(screen, shots[stage].png);
      if (wantStatus ? !screen.status.startsWith(wantStatus) : screen.status)
        problems.push(`the page says "${screen.status}"${wantStatus ? `, not "${wantStatus}..."` : ''}`);
      if (problems.length) {
        const out = path.join(work, `${testCase.name}-${stage}-page.png`);
        fs.writeFileSync(out, writePalettePng(kWidth, kHeight, screen.indices, shots[stage].png.palette));
        failures.push(`stage ${stage} (keys "${keys}"): ${problems.join('; ')} (see ${out} and ${shots[stage].path})`);
      }
    }
  } finally {
    await page.close();
    server.close();
  }
  return failures.concat(errors.map((e) => `page error: ${e}`));
}

// The page takes the keys the suite uses from the browser: their default actions are prevented,
// and the screen is the largest 4:3 picture the window holds.
async function checkPage(context, args) {
  const server = await serve(path.resolve(args.site));
  const page = await context.newPage();
  const failures = [];
  try {
    await page.goto(`http://127.0.0.1:${server.address().port}/`);
    await waitUntilWaiting(page);
    const size = await page.evaluate(() => {
      const r = document.getElementById('screen').getBoundingClientRect();
      return { width: r.width, height: r.height };
    });
    // A 1280 x 800 window: all of its height, the width of the 4:3 shape.
    if (size.height !== 800 || Math.abs(size.width - 800 * 4 / 3) > 1)
      failures.push(`the screen is shown ${size.width} x ${size.height}, not 1067 x 800`);
    await page.evaluate(() => {
      window.prevented = [];
      window.addEventListener('keydown', (e) => window.prevented.push([e.key, e.defaultPrevented]));
    });
    const keys = ['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Home', 'End', 'PageUp', 'PageDown',
      'Enter', 'Escape', 'm', '7', '+', '-', '*', '/', ' '];
    for (const k of keys) {
      if (k.length === 1) await page.keyboard.type(k);
      else await page.keyboard.press(k);
    }
    // A shortcut with Ctrl stays the browser's.
    await page.keyboard.press('Control+m');
    const seen = await page.evaluate(() => window.prevented);
    const shortcut = seen.splice(keys.length).find(([key]) => key === 'm');
    for (const [key, prevented] of seen) if (!prevented) failures.push(`the browser keeps the key "${key}"`);
    if (seen.length !== keys.length) failures.push(`${seen.length} of ${keys.length} keys reached the page`);
    if (!shortcut || shortcut[1]) failures.push('the page takes Ctrl+M from the browser');

    // Bench settings the page cannot use are named, and the suite does not start.
    await page.goto(`http://127.0.0.1:${server.address().port}/?sim=in9%3Dlow`);
    await page.waitForFunction(() => /in9/.test(document.getElementById('status').textContent), null,
      { timeout: kWaitMs }).catch(() => failures.push('bad bench settings are not named on the page'));
    // A NUL in the address does not cut the line short.
    await page.goto(`http://127.0.0.1:${server.address().port}/?sim=in0%3Dsq%00uare`);
    await page.waitForFunction(() => /sq\\x00uare" is not valid/.test(document.getElementById('status').textContent),
      null, { timeout: kWaitMs }).catch(async () => failures.push('with a NUL in ?sim= the status line says ' +
        JSON.stringify(await page.evaluate(() => document.getElementById('status').textContent))));
  } finally {
    await page.close();
    server.close();
  }
  return failures;
}

async function main() {
  const args = parseArgs(process.argv.slice(2));
  const work = args.work || fs.mkdtempSync(path.join(os.tmpdir(), 'voltwise-web-'));
  fs.mkdirSync(work, { recursive: true });
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'voltwise-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: args.chromium,
    headless: true,
    viewport: { width: 1280, height: 800 },
    deviceScaleFactor: 1,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
  let failed = 0;
  try {
    for (const testCase of cases) {
      if (args.only && testCase.name !== args.only) continue;
      let failures;
      try {
        failures = await runCase(context, args, testCase, work);
      } catch (e) {
        failures = [String(e.message || e).split('\n')[0]];
      }
      console.log(`${failures.length ? 'FAIL' : 'ok  '} ${testCase.name}`);
      for (const f of failures) console.log(`     ${f}`);
      if (failures.length) ++failed;
    }
    if (args.only === 'classroom') {
      const classroom = await checkClassroom(args, work, serve, waitUntilWaiting, pageScreen, compare);
      console.log(`${classroom.length ? 'FAIL' : 'ok  '} key bar on devices, keyboard, live region, downloads`);
      for (const f of classroom) console.log(`     ${f}`);
      if (classroom.length) ++failed;
    }
    if (!args.only) {
      const failures = await checkPage(context, args);
      console.log(`${failures.length ? 'FAIL' : 'ok  '} page keys and scale`);
      for (const f of failures) console.log(`     ${f}`);
      if (failures.length) ++failed;
      const pointer = await checkPointer(args, work, serve, waitUntilWaiting, pageScreen, compare);
      console.log(`${pointer.length ? 'FAIL' : 'ok  '} mouse, touch and on-screen keys`);
      for (const f of pointer) console.log(`     ${f}`);
      if (pointer.length) ++failed;
      const classroom = await checkClassroom(args, work, serve, waitUntilWaiting, pageScreen, compare);
      console.log(`${classroom.length ? 'FAIL' : 'ok  '} key bar on devices, keyboard, live region, downloads`);
      for (const f of classroom) console.log(`     ${f}`);
      if (classroom.length) ++failed;
      const drawing = await checkPresenters(args, work, serve, waitUntilWaiting, pageScreen, compare);
      console.log(`${drawing.length ? 'FAIL' : 'ok  '} WebGL and 2D canvas, sizes, drawing only when needed`);
      for (const f of drawing) console.log(`     ${f}`);
      if (drawing.length) ++failed;
      const text = await checkTextAlternative(context, args, work, serve, waitUntilWaiting);
      console.log(`${text.length ? 'FAIL' : 'ok  '} text alternative`);
      for (const f of text) console.log(`     ${f}`);
      if (text.length) ++failed;
    }
  } finally {
    await context.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  console.log(failed ? `${failed} failed (pictures in ${work})` : 'all passed');
  process.exitCode = failed ? 1 : 0;
}

main().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
