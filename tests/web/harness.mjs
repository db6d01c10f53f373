// What every browser test shares: its command line, the skip when a tool is missing, the local
// web server, Chromium through playwright-core, the headless runner's shots and text, and the
// page helpers (waiting for the suite, its screen, the comparison with a shot).
//
// A test script registers its cases with Node's own runner (node:test) and is run as
//   node SCRIPT.mjs --site DIR [--chromium PATH] [--work DIR] ...
// which prints a pass or fail line for each case and exits non-zero when one fails; one case by
// its name: node --test-name-pattern=NAME SCRIPT.mjs .... Exit status 77 (skipped) when the
// site, Chromium or playwright-core is missing.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { readPalettePng } from './png.mjs';

export { Server } from './server.mjs';
import { Server } from './server.mjs';

export const kWidth = 640, kHeight = 350;
// How long the suite may take to start or to take its keys on a busy machine.
export const kWaitMs = 60000;

export function skip(why) {
  console.log(`SKIPPED: ${why}`);
  process.exit(77);
}

const playwright = await import('playwright-core').catch(() => skip('playwright-core is missing: run npm ci in tests/web'));
export const { chromium, devices } = playwright;

// The native tool that scales a picture as the suite does (web_scaled_picture), once --scaler
// has named it.
let scaler = '';

// The script's options: `--name value` pairs. `required` must be given; `optional` maps the
// others to their defaults (--chromium and --work are always known). --scaler, if given, names
// the oracle that compare() scales the runner's shots with.
export function options({ required = [], optional = {} } = {}, argv = process.argv.slice(2)) {
  const args = { chromium: '/usr/bin/chromium', work: '', ...optional };
  for (const name of required) args[name] = '';
  for (let i = 0; i < argv.length; i += 2) {
    const name = argv[i].replace(/^--/, '');
    if (!argv[i].startsWith('--') || !(name in args)) throw new Error(`bad argument ${argv[i]}`);
    if (i + 1 >= argv.length) throw new Error(`${argv[i]} needs a value`);
    args[name] = argv[i + 1];
  }
  for (const name of required) if (!args[name]) throw new Error(`--${name} is missing`);
  if (!fs.existsSync(args.chromium)) skip(`${args.chromium} is missing (Debian package chromium)`);
  if ('site' in args && !fs.existsSync(path.join(args.site, 'index.html')))
    skip(`the site is not built (${args.site}/index.html)`);
  if (args.scaler) scaler = path.resolve(args.scaler);
  return args;
}

// The test's work folder: --work (made empty first with `fresh`), or a new temporary one.
export function workFolder(args, prefix, { fresh = false } = {}) {
  const work = args.work || fs.mkdtempSync(path.join(os.tmpdir(), `${prefix}-`));
  if (fresh) fs.rmSync(work, { recursive: true, force: true });
  fs.mkdirSync(work, { recursive: true });
  return work;
}

// Fails the running case with every line of `failures`, if there are any.
export function noFailures(failures) {
  if (failures.length) assert.fail(failures.join('\n'));
}

// The first line of an error, for a failure's line.
export const firstLine = (e) => String((e && e.message) || e).split('\n')[0];

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Chromium's flags for a test: no GPU, nothing of its own on the network.
const kFlags = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync'];
export const kDesktop = { width: 1280, height: 800 };

// A browser for contexts of their own (new storage each).
export function launchBrowser(args, { flags = [] } = {}) {
  return chromium.launch({ executablePath: args.chromium, headless: true, args: [...kFlags, ...flags] });
}

// A browser with a profile on disk, as a student's browser keeps one; close() removes the
// profile too.
export async function launchProfile(args, { flags = [], viewport = kDesktop, dir = '' } = {}) {
  const profile = fs.mkdtempSync(path.join(dir || os.tmpdir(), 'voltwise-profile-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: args.chromium, headless: true, viewport, ...(viewport ? { deviceScaleFactor: 1 } : {}),
    args: [...kFlags, ...flags],
  });
  const close = context.close.bind(context);
  context.close = async () => {
    await close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return context;
}

// The site on a server of its own (a new origin, so that browser storage starts empty).
export function serveSite(dir, settings = {}) {
  return new Server({ mounts: { '/': dir }, ...settings }).start();
}

// A folder with the suite's data files, for one run of the headless runner.
export function suiteFolder(args, work, name) {
  const dir = fs.mkdtempSync(path.join(work, `${name}-dir-`));
  for (const f of fs.readdirSync(args.suite)) {
    const from = path.join(args.suite, f);
    if (fs.statSync(from).isFile() && !f.startsWith('voltwise')) fs.copyFileSync(from, path.join(dir, f));
  }
  return dir;
}

// Runs the headless runner; it must end with exit status `status`.
export function runHeadless(args, argv, status = 0) {
  const run = spawnSync(args.headless, argv, { encoding: 'utf8' });
  if (run.status !== status)
    throw new Error(`the runner ended with status ${run.status}, not ${status}: ${run.stderr || run.error}`);
  return run;
}

// The runner's shot after `keys` from the menu (or `program`: the arguments after the options):
// { path, width, height, indices, palette }. `dir`: a folder to go on in (a stage after another).
export function runnerShot(args, work, name, keys, { dir = '', options = [], program = ['ZEMOMENU'], status = 0 } = {}) {
  const shot = path.join(work, `${name}-runner.png`);
  runHeadless(args, ['--dir', dir || suiteFolder(args, work, name), '--keys', keys, '--shot', shot, ...options,
    ...program], status);
  return { path: shot, ...readPalettePng(fs.readFileSync(shot)) };
}

// The runner's screen text after `keys` from the menu.
export function runnerText(args, work, name, keys) {
  const out = path.join(work, `${name}.txt`);
  runHeadless(args, ['--dir', suiteFolder(args, work, name), '--keys', keys, '--text', out, 'ZEMOMENU']);
  return fs.readFileSync(out, 'utf8').replace(/\n$/, '');
}

// Waits until the suite runs and waits for a key; a failure the loader shows ends the wait.
export async function waitStarted(target) {
  await target.waitForFunction(() => {
    const loader = window.voltwiseLoader, v = window.Module && window.Module.voltwise;
    if (loader && loader.failure) return true;
    return loader && loader.started && v && v.indices() && v.status().keysPending === 0 &&
      (v.status().emptyPolls >= 2 || v.status().waiting);
  }, null, { timeout: kWaitMs, polling: 20 });
  const failure = await target.evaluate(() => window.voltwiseLoader.failure);
  if (failure) throw new Error(`the page says "${failure}"`);
}

// Waits until the program runs (it may not wait for keys: a page that moves).
export function waitRunning(page) {
  return page.waitForFunction(() => window.voltwiseLoader && window.voltwiseLoader.started &&
    window.Module.voltwise.indices(), null, { timeout: kWaitMs });
}

// Waits until every typed key is taken and the picture stands still: the suite polls for keys
// with nothing left to draw, or (a page that samples the port without pause) its picture stays
// the same for a while.
export async function waitUntilWaiting(page) {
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
    await sleep(300);
    const now = await look();
    if (now.idle || now.hash === before.hash) return;
    before = now;
  }
}

// A page that moves never stands still: its keys taken is enough.
export async function keysTaken(page) {
  await page.waitForFunction(() => window.Module.voltwise.status().keysPending === 0, null, { timeout: 20000 });
  await page.waitForTimeout(300);
}

// The screen's colour indices, hashed.
export function screenHash(target) {
  return target.evaluate(() => {
    const px = window.Module.voltwise.indices();
    let h = 2166136261;
    for (let i = 0; i < px.length; ++i) h = Math.imul(h ^ px[i], 16777619);
    return h >>> 0;
  });
}

export const statusText = (target) => target.evaluate(() => document.getElementById('status').textContent);
// The screen's text as the text alternative beside the canvas holds it.
export const screenText = (target) => target.evaluate(() => window.Module.voltwiseText.text());

// The page's colour indices and the canvas's pixels and size; the status line.
export async function pageScreen(page) {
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

// 640 x 350 colour numbers with the background colour `background`, scaled to w x h by the
// suite's own routine (the native oracle): RGB, three bytes a pixel.
export function scaledPicture(indices, background, w, h) {
  if (!scaler) throw new Error('no --scaler: the scaled picture cannot be made');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'voltwise-scaled-'));
  try {
    fs.writeFileSync(path.join(dir, 'indices'), indices);
    const run = spawnSync(scaler, [path.join(dir, 'indices'), String(background), String(w), String(h),
      path.join(dir, 'rgb')], { encoding: 'utf8' });
    if (run.status !== 0) throw new Error(`${scaler} ended with status ${run.status}: ${run.stderr || run.error}`);
    return new Uint8Array(fs.readFileSync(path.join(dir, 'rgb')));
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// The background colour of a runner's shot: colour 0 shows it, so it is the colour number from 1
// up that has colour 0's colour (none: black, colour 0 itself).
export function shotBackground(shot) {
  const same = (a, b) => a[0] === b[0] && a[1] === b[1] && a[2] === b[2];
  const found = shot.palette.findIndex((c, i) => i > 0 && same(c, shot.palette[0]));
  return found < 0 ? 0 : found;
}

// The canvas may differ from the scaled shot by this much a channel: the graphics card's
// arithmetic is not the integer routine's.
const kCanvasTolerance = 3;

// Differences between the page and the runner's shot, as lines of text (none: a match): the
// colour indices exactly, and the canvas against the shot scaled to the canvas's size.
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
  const want = scaledPicture(shot.indices, shotBackground(shot), screen.width, screen.height);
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

// A new page whose errors are kept: { page, errors } (errors: lines for a failure list).
export async function openPage(context, errors = []) {
  const page = await context.newPage();
  page.on('pageerror', (e) => errors.push(`page error: ${e}`));
  return { page, errors };
}
