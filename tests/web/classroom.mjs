// What a class needs around the pages in the browser: the key bar on phones and tablets (nothing
// it shows covers the picture, the status line or another button; each button has its word),
// its buttons worked from the keyboard, the notice page left by a tap, the calm live region
// (nothing said on a moving page without keys), F2's reading, the downloads of the page's
// data and picture, and its recording (F10) against the headless runner's.
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { decompressFrames, parseGIF } from 'gifuct-js';

import {
  compare, devices, kDesktop, keysTaken, launchBrowser, noFailures, pageScreen, runHeadless, runnerShot,
  scaledPicture, serveSite, suiteFolder, waitUntilWaiting,
} from './harness.mjs';
import { readRgbPng } from './png.mjs';

// Main menu entries.
const kZener = 9, kCounter = 11;

// The keyboard's way from the top of the menu to entry n, and Enter.
async function openEntry(page, n, wait) {
  await page.keyboard.press('Home');
  for (let i = 0; i < n; ++i) await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  await wait(page);
}

// Everything the suite shows beside the picture, in CSS pixels.
function layout(page) {
  return page.evaluate(() => {
    const box = (e) => {
      if (!e || e.hidden || getComputedStyle(e).display === 'none') return null;
      const r = e.getBoundingClientRect();
      return r.width > 0 && r.height > 0 ? { left: r.left, top: r.top, right: r.right, bottom: r.bottom } : null;
    };
    return {
      canvas: box(document.getElementById('screen')),
      status: box(document.getElementById('status')),
      toggle: box(document.getElementById('keybar-toggle')),
      board: box(document.getElementById('board')),
      buttons: Array.from(document.querySelectorAll('#keybar button'), (b) => ({
        name: b.getAttribute('aria-label'), text: b.textContent, ...box(b) })),
      viewport: { w: innerWidth, h: innerHeight },
    };
  });
}

function overlap(a, b) {
  const e = 0.5;
  return a && b && a.left < b.right - e && b.left < a.right - e && a.top < b.bottom - e && b.top < a.bottom - e;
}

function checkLayout(l, where, failures) {
  const others = [['the picture', l.canvas], ['the status line', l.status], ['the corner button', l.toggle],
    ['"Connect a board"', l.board]];
  for (const [i, b] of l.buttons.entries()) {
    if (b.right - b.left < 44 || b.bottom - b.top < 44) failures.push(`${where}: ${b.name} is smaller than 44 px`);
    if (b.right > l.viewport.w + 0.5 || b.bottom > l.viewport.h + 0.5 || b.left < -0.5 || b.top < -0.5)
      failures.push(`${where}: ${b.name} is outside the screen`);
    for (const [name, r] of others) if (overlap(b, r)) failures.push(`${where}: ${b.name} lies over ${name}`);
    for (const c of l.buttons.slice(i + 1)) if (overlap(b, c)) failures.push(`${where}: ${b.name} lies over ${c.name}`);
  }
  for (const [name, r] of [others[1], others[3]])
    if (overlap(l.canvas, r)) failures.push(`${where}: ${name} lies over the picture`);
}

async function keyBarOnDevices(browser, base, failures) {
  const zenerNames = 'Up|Down|Step up|Step down|Decade up|Decade down|Menu|Pause|Help|Read the page|Save data|Save picture|Record|Copy link';
  for (const device of ['Pixel 7', 'Pixel 7 landscape', 'iPhone 13', 'iPad (gen 7)']) {
    const context = await browser.newContext({ ...devices[device] });
    const page = await context.newPage();
    page.on('pageerror', (e) => failures.push(`${device}: page error: ${e}`));
    await page.goto(base);
    await waitUntilWaiting(page);
    checkLayout(await layout(page), `${device} menu`, failures);
    await page.evaluate(() => window.Module.voltwise.showStatus('A status sentence a student must be able to read.'));
    checkLayout(await layout(page), `${device} menu with a status line`, failures);
    await page.evaluate(() => window.Module.voltwise.showStatus(''));
    await openEntry(page, kZener, waitUntilWaiting);
    const l = await layout(page);
    checkLayout(l, `${device} zener`, failures);
    const names = l.buttons.map((b) => b.name).join('|');
    if (names !== zenerNames) failures.push(`${device}: the zener page's buttons are "${names}"`);
    const menu = l.buttons.find((b) => b.name === 'Menu');
    if (!menu || menu.text !== 'MenuM Esc') failures.push(`${device}: the Menu button shows "${menu && menu.text}"`);
    // One tap on Menu leaves, as M does.
    await page.locator('#keybar button[aria-label="Menu"]').tap();
    await waitUntilWaiting(page);
    if ((await page.title()) !== 'Voltwise - Main menu') failures.push(`${device}: Menu led to "${await page.title()}"`);
    // The notice page of a program that is not installed: a tap goes back to the menu.
    await openEntry(page, 0, waitUntilWaiting);
    const c = l.canvas;
    await page.touchscreen.tap((c.left + c.right) / 2, (c.top + c.bottom) / 2);
    await waitUntilWaiting(page);
    if ((await page.title()) !== 'Voltwise - Main menu') failures.push(`${device}: a tap on the notice led to "${await page.title()}"`);
    await context.close();
  }
}

async function keyboardOnButtons(browser, args, work, base, failures) {
  const context = await browser.newContext({ viewport: kDesktop });
  const page = await context.newPage();
  await page.goto(`${base}?keys=1`);
  await waitUntilWaiting(page);
  // Tab until the Down button has the focus; Enter and Space press it, as on any button.
  let focused = '';
  for (let i = 0; i < 30 && focused !== 'Down'; ++i) {
    await page.keyboard.press('Tab');
    focused = await page.evaluate(() => document.activeElement && document.activeElement.getAttribute('aria-label'));
  }
  if (focused !== 'Down') {
    failures.push('Tab never reaches the Down button');
  } else {
    const ring = await page.evaluate(() => {
      const s = getComputedStyle(document.activeElement);
      return s.outlineStyle !== 'none' && parseFloat(s.outlineWidth) > 0;
    });
    if (!ring) failures.push('the focused button shows no focus ring');
    await page.keyboard.press('Enter');
    await page.keyboard.press(' ');
    await waitUntilWaiting(page);
    const problems = compare(await pageScreen(page), runnerShot(args, work, 'keyboard-buttons', '{DOWN}{DOWN}'));
    if (problems.length) failures.push(`Enter and Space on Down: ${problems.join('; ')}`);
  }
  await context.close();
}

// On every page that moves by itself, five seconds without a key: the live region says nothing.
async function calmLiveRegion(browser, base, failures) {
  const context = await browser.newContext({ viewport: kDesktop });
  const page = await context.newPage();
  await page.goto(base);
  await waitUntilWaiting(page);
  const said = () => page.evaluate(() => window.Module.voltwiseText.said());
  const moving = [[7, 'Simple diode'], [8, 'Light emitting diode'], [10, 'Parallel port data display/set'],
    [11, 'Computer as frequency counter'], [12, 'Pulse input waveform display'],
    [13, 'Analogue input waveform display'], [14, 'Analogue-digital-analogue demo'],
    [15, 'Digital sampling and logic demo'], [24, 'Transformer principle']];
  for (const [entry, title] of moving) {
    await openEntry(page, entry, keysTaken);
    if (title === 'Transformer principle') {
      await page.keyboard.press('Enter');
      await keysTaken(page);
    }
    if ((await page.title()) !== `Voltwise - ${title}`) failures.push(`entry ${entry} opened "${await page.title()}"`);
    await page.waitForTimeout(1500);  // the page's name has been said
    const before = await said();
    await page.waitForTimeout(5000);
    const count = (await said()) - before;
    if (count !== 0) failures.push(`${title}: ${count} announcements in 5 s without a key ("${await page.evaluate(() => window.Module.voltwiseText.announced())}")`);
    // A key's change is said.
    await page.keyboard.press('m');
    await keysTaken(page);
    if (title === 'Transformer principle') {
      await page.keyboard.press('m');
      await keysTaken(page);
    }
    await page.waitForFunction(() => document.title === 'Voltwise - Main menu', null, { timeout: 10000 });
    await waitUntilWaiting(page);
  }
  // F2 on the zener page reads its name, its values with units, then its keys.
  await openEntry(page, kZener, waitUntilWaiting);
  await page.keyboard.press('F2');
  await page.waitForFunction(() => window.Module.voltwiseText.announced().startsWith('Zener diode.'), null,
    { timeout: 5000 }).catch(() => {});
  const reading = await page.evaluate(() => window.Module.voltwiseText.announced());
  for (const part of ['R1 100 ohms', 'input 6.0 volts', 'zener current 8.3', 'milliamps', 'Keys: Up'])
    if (!reading.includes(part)) failures.push(`F2 on the zener page says "${reading}", without "${part}"`);
  await context.close();
}

async function downloads(browser, base, failures) {
  const context = await browser.newContext({ viewport: kDesktop, acceptDownloads: true });
  const page = await context.newPage();
  await page.goto(`${base}?keys=1`);
  await waitUntilWaiting(page);
  // The picture: the window's F12, 1280 x 960, exactly as the suite scales the screen.
  await openEntry(page, kZener, waitUntilWaiting);
  const [shot] = await Promise.all([page.waitForEvent('download'),
    page.locator('#keybar button[aria-label="Save picture"]').click()]);
  if (!/^voltwise-\d{8}-\d{6}(-\d+)?\.png$/.test(shot.suggestedFilename()))
    failures.push(`the picture is named "${shot.suggestedFilename()}"`);
  const png = readRgbPng(fs.readFileSync(await shot.path()));
  const screen = await page.evaluate(() => ({ indices: Array.from(window.Module.voltwise.indices()),
    background: window.Module.voltwise.background() }));
  const want = scaledPicture(Uint8Array.from(screen.indices), screen.background, 1280, 960);
  if (png.width !== 1280 || png.height !== 960) failures.push(`the picture is ${png.width} x ${png.height}`);
  else if (Buffer.compare(Buffer.from(png.rgb), Buffer.from(want)) !== 0) failures.push('the picture differs from the screen scaled');
  // The counter's data: F8 from the keyboard, a header with units and its readings.
  await page.keyboard.press('m');
  await waitUntilWaiting(page);
  await openEntry(page, kCounter, keysTaken);
  await page.waitForTimeout(2500);
  const [data] = await Promise.all([page.waitForEvent('download'), page.keyboard.press('F8')]);
  if (!/^voltwise-computer-as-frequency-counter-\d{8}-\d{6}(-\d+)?\.csv$/.test(data.suggestedFilename()))
    failures.push(`the data is named "${data.suggestedFilename()}"`);
  const rows = fs.readFileSync(await data.path(), 'utf8').trim().split(/\r?\n/);
  if (rows[0] !== 'time (s),frequency (Hz)') failures.push(`the data's header is "${rows[0]}"`);
  if (rows.length < 2 || !rows.slice(1).every((r) => /^[0-9.]+,[0-9.]+$/.test(r)))
    failures.push(`the data's rows: ${rows.slice(1, 4).join(' / ')}`);
  await context.close();
}

// A GIF decoded: its size, colour table, and each frame's delay (ms), transparency and the
// picture as it stands after the frame (colour numbers, row by row).
function decodeGif(bytes) {
  const gif = parseGIF(new Uint8Array(bytes).buffer);
  const { width, height } = gif.lsd;
  const canvas = new Uint8Array(width * height);
  const frames = decompressFrames(gif, false).map((f) => {
    const { left, top, width: w, height: h } = f.dims;
    for (let y = 0; y < h; ++y) {
      for (let x = 0; x < w; ++x) {
        const c = f.pixels[y * w + x];
        if (f.transparentIndex === undefined || c !== f.transparentIndex) canvas[(top + y) * width + left + x] = c;
      }
    }
    return { delay: f.delay, disposal: f.disposalType, transparent: f.transparentIndex,
      dims: f.dims, picture: canvas.slice() };
  });
  return { width, height, colours: gif.gct, frames };
}

// Where two pictures of colour numbers first differ, as "x,y", or ''.
function firstDifference(a, b, width) {
  if (a.length !== b.length) return `sizes ${a.length} and ${b.length}`;
  const i = a.findIndex((c, n) => c !== b[n]);
  return i < 0 ? '' : `${i % width},${Math.floor(i / width)}`;
}

// Record, keys, F10: the download is the window's recording of the same screens (the headless
// runner's of the same page and keys): its name, size, colours, first and last pictures, every
// frame but the first leaving the rest of the picture as it was, and its delays the time it ran.
async function recording(browser, args, work, base, failures) {
  const context = await browser.newContext({ viewport: kDesktop, acceptDownloads: true });
  const page = await context.newPage();
  page.on('pageerror', (e) => failures.push(`page error: ${e}`));
  await page.goto(`${base}?keys=1`);
  await waitUntilWaiting(page);
  await openEntry(page, kZener, waitUntilWaiting);
  const begun = Date.now();
  await page.locator('#keybar button[aria-label="Record"]').click();
  await page.waitForFunction(() => document.title === '\u25cf Voltwise - Zener diode - recording', null, { timeout: 5000 })
    .catch(() => {});
  if ((await page.title()) !== '\u25cf Voltwise - Zener diode - recording') failures.push(`the title is "${await page.title()}"`);
  if ((await page.locator('#keybar-record').getAttribute('aria-label')) !== 'Stop')
    failures.push('the Record button does not say Stop');
  await page.waitForTimeout(1000);
  for (const key of ['ArrowDown', '+', '+']) await page.keyboard.press(key);
  await waitUntilWaiting(page);
  await page.waitForTimeout(1000);
  const [download] = await Promise.all([page.waitForEvent('download'), page.keyboard.press('F10')]);
  const ranMs = Date.now() - begun;
  if (!/^voltwise-\d{8}-\d{6}(-\d+)?\.gif$/.test(download.suggestedFilename()))
    failures.push(`the file is named "${download.suggestedFilename()}"`);
  if ((await page.title()) !== 'Voltwise - Zener diode') failures.push(`after F10 the title is "${await page.title()}"`);
  if ((await page.locator('#keybar-record').getAttribute('aria-label')) !== 'Record')
    failures.push('after F10 the button does not say Record');
  const got = decodeGif(fs.readFileSync(await download.path()));
  await context.close();

  const gif = path.join(work, 'recording-runner.gif');
  runHeadless(args, ['--dir', suiteFolder(args, work, 'recording'), '--open', 'zener',
    '--keys', '{IDLE 25}{DOWN}++{IDLE 25}', '--gif', gif]);
  const want = decodeGif(fs.readFileSync(gif));

  if (got.width !== want.width || got.height !== want.height)
    failures.push(`${got.width} x ${got.height}, the window's ${want.width} x ${want.height}`);
  if (JSON.stringify(got.colours) !== JSON.stringify(want.colours)) failures.push('its colours are not the window\'s');
  if (got.frames.length < 2) {
    failures.push(`${got.frames.length} frames`);
    return;
  }
  const first = got.frames[0], last = got.frames[got.frames.length - 1];
  const d = first.dims;
  if (d.left !== 0 || d.top !== 0 || d.width !== got.width || d.height !== got.height || first.transparent !== undefined)
    failures.push(`the first frame is ${JSON.stringify(d)}, transparent ${first.transparent}`);
  let where = firstDifference(first.picture, want.frames[0].picture, got.width);
  if (where) failures.push(`the first picture differs from the window's at ${where}`);
  where = firstDifference(last.picture, want.frames[want.frames.length - 1].picture, got.width);
  if (where) failures.push(`the last picture differs from the window's at ${where}`);
  for (const [i, f] of got.frames.entries()) {
    if (f.delay % 40 !== 0) failures.push(`frame ${i} lasts ${f.delay} ms, not whole 25ths of a second`);
    if (f.disposal !== 1 || (i > 0 && f.transparent !== 16)) failures.push(`frame ${i} is disposed ${f.disposal}, transparent ${f.transparent}`);
  }
  // The program's clock against the test's, which also counts the click's and the key's way.
  const totalMs = got.frames.reduce((sum, f) => sum + f.delay, 0);
  if (totalMs > ranMs + 200 || totalMs < ranMs - 1500) failures.push(`the frames last ${totalMs} ms, it ran ${ranMs} ms`);
}

// Pause and F9 (and the key bar's Pause) while the menu hands over to the zener program, and
// many times quickly on the page, the last time with a key to end the pause: the page as after
// the same keys without them, going on, not held.
async function pausesAmongKeys(browser, args, work, base, failures) {
  const context = await browser.newContext({ viewport: kDesktop });
  const page = await context.newPage();
  page.on('pageerror', (e) => failures.push(`page error: ${e}`));
  await page.goto(`${base}?keys=1`);
  await waitUntilWaiting(page);
  const press = async (keys) => { for (const k of keys) await page.keyboard.press(k); };
  await press(['Home', ...Array(kZener).fill('ArrowDown'), 'Enter', 'F9', 'Pause', 'ArrowDown', '+', '+']);
  await press(['Pause', 'F9', 'Pause', 'F9', 'F9', 'Pause', '-']);
  const pause = page.locator('#keybar-pause');
  for (let i = 0; i < 4; ++i) await pause.click();
  await press([...Array(7).fill('F9'), '+']);
  await waitUntilWaiting(page);
  if ((await page.title()) !== 'Voltwise - Zener diode') failures.push(`the title is "${await page.title()}"`);
  if (await page.evaluate(() => window.Module.voltwise.paused())) failures.push('the page is held');
  const problems = compare(await pageScreen(page),
    runnerShot(args, work, 'pauses', `{HOME}${'{DOWN}'.repeat(kZener)}{ENTER}{DOWN}++-+{IDLE 3}`));
  if (problems.length) failures.push(`with pauses among the keys: ${problems.join('; ')}`);
  await context.close();
}

// A teacher's link: the page opens with its keys played, and stay keeps the student on it; bad
// keys get one sentence and the page opens without them.
async function lessonLinks(browser, args, work, base, failures) {
  const context = await browser.newContext({ viewport: kDesktop });
  const page = await context.newPage();
  const runner = (keys, name) => runnerShot(args, work, name, keys, { options: ['--open', 'zener'], program: [] });
  await page.goto(`${base}?open=zener&keys=${encodeURIComponent('{DOWN}++')}&stay=1`);
  await waitUntilWaiting(page);
  let problems = compare(await pageScreen(page), runner('{DOWN}++{IDLE 3}', 'lesson'));
  if (problems.length) failures.push(`the lesson link's page: ${problems.join('; ')}`);
  // M: the page again from its start, keys and all, not the menu.
  await page.keyboard.press('m');
  await waitUntilWaiting(page);
  if ((await page.title()) !== 'Voltwise - Zener diode') failures.push(`stay: M led to "${await page.title()}"`);
  problems = compare(await pageScreen(page), runner('{DOWN}++{IDLE 3}', 'lesson-stay'));
  if (problems.length) failures.push(`stay: after M ${problems.join('; ')}`);
  // Copy link gives the link of the page now showing.
  const link = await page.evaluate(() => window.Module.voltwise.copyLink());
  if (!link.endsWith('/?open=zener-diode')) failures.push(`Copy link gave "${link}"`);
  // A malformed key script, and one over 4 KB: one sentence, and the page without the keys.
  for (const keys of ['{NOPE', '+'.repeat(5000)]) {
    await page.goto(`${base}?open=zener&keys=${encodeURIComponent(keys)}`);
    await waitUntilWaiting(page);
    const status = await page.evaluate(() => document.getElementById('status').textContent);
    if (!/^The link's keys \(&keys=\) are not used: [^.]*\.$/.test(status)) failures.push(`bad keys: the status says "${status}"`);
    problems = compare(await pageScreen(page), runner('{IDLE 3}', 'lesson-bad'));
    if (problems.length) failures.push(`bad keys: ${problems.join('; ')}`);
  }
  await context.close();
}

export function classroomTests(args, work) {
  describe('key bar on devices, keyboard, live region, downloads', () => {
    let server, browser, base;
    before(async () => {
      server = await serveSite(args.site);
      browser = await launchBrowser(args);
      base = server.url();
    });
    after(async () => {
      await browser.close();
      await server.stop();
    });
    const check = async (run) => {
      const failures = [];
      await run(failures);
      noFailures(failures);
    };
    test('the key bar on phones and tablets', () => check((f) => keyBarOnDevices(browser, base, f)));
    test('the key bar from the keyboard', () => check((f) => keyboardOnButtons(browser, args, work, base, f)));
    test('a calm live region, and F2', () => check((f) => calmLiveRegion(browser, base, f)));
    test('the downloads of data and picture', () => check((f) => downloads(browser, base, f)));
    test('lesson links', () => check((f) => lessonLinks(browser, args, work, base, f)));
    test('the recording (F10) is the runner\'s', () => check((f) => recording(browser, args, work, base, f)));
    test('pauses among the keys lose none', () => check((f) => pausesAmongKeys(browser, args, work, base, f)));
  });
}
