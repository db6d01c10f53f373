// The browser's sound input in headless Chromium: a fake microphone plays a 440 Hz tone that
// this test writes (--use-file-for-fake-audio-capture), the page is served under the policy
// default-src 'self' (with WebAssembly allowed), and the frequency counter with input 0 on the
// sound input must read the tone once a key has been pressed (the gesture that lets the page ask
// for the microphone). With a live input the bench runs on the real clock, and the counter reads
// only what its gate loop sees between the page's yields to the browser; so the tone is held
// against the bench's own 440 Hz square wave read the same way (on the real clock: another line
// on the sound input) in the same browser at the same time: their typical readings must agree
// within 10 %. Then the same page where the
// microphone is refused (Permissions-Policy): the status line says so in one sentence, and the
// counter goes on reading silence.
//
//   node sound_input.mjs --site DIR [--chromium PATH] [--work DIR]
// Exit status 77 (skipped) when the site is not built, or Chromium or playwright-core is missing.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { Server } from './server.mjs';

function skip(why) {
  console.log(`SKIPPED: ${why}`);
  process.exit(77);
}
const { chromium } = await import('playwright-core').catch(() => skip('playwright-core is missing: run npm ci in tests/web'));

const args = { chromium: '/usr/bin/chromium', work: '', site: '' };
for (let i = 2; i < process.argv.length; i += 2) {
  const name = process.argv[i].replace(/^--/, '');
  if (!(name in args)) throw new Error(`bad argument ${process.argv[i]}`);
  args[name] = process.argv[i + 1];
}
if (!args.site || !fs.existsSync(path.join(args.site, 'index.html'))) skip(`the site is not built (${args.site}/index.html)`);
if (!fs.existsSync(args.chromium)) skip(`${args.chromium} is missing (Debian package chromium)`);
const work = args.work || fs.mkdtempSync(path.join(os.tmpdir(), 'voltwise-web-sound-'));
fs.mkdirSync(work, { recursive: true });

// 20 s of a 440 Hz sine, 48 kHz, 16-bit mono WAV.
function writeTone(file) {
  const rate = 48000, n = rate * 20;
  const data = Buffer.alloc(44 + 2 * n);
  data.write('RIFF', 0); data.writeUInt32LE(36 + 2 * n, 4); data.write('WAVE', 8);
  data.write('fmt ', 12); data.writeUInt32LE(16, 16); data.writeUInt16LE(1, 20); data.writeUInt16LE(1, 22);
  data.writeUInt32LE(rate, 24); data.writeUInt32LE(2 * rate, 28); data.writeUInt16LE(2, 32); data.writeUInt16LE(16, 34);
  data.write('data', 36); data.writeUInt32LE(2 * n, 40);
  for (let i = 0; i < n; ++i) data.writeInt16LE(Math.round(26000 * Math.sin(2 * Math.PI * 440 * i / rate)), 44 + 2 * i);
  fs.writeFileSync(file, data);
}
const toneFile = path.join(work, 'tone.wav');
writeTone(toneFile);

const kPolicy = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'";
const kRefused = 'The sound input was refused, so the bench reads silence: allow the microphone for this site and load the page again.';

function fail(text) {
  console.error(`FAIL: ${text}`);
  process.exitCode = 1;
}

// The counter's frequency as the screen's text gives it (row 17, from column 39).
async function frequency(page) {
  const text = await page.evaluate(() => window.Module.voltwiseText.text());
  const row = text.split('\n')[16] || '';
  return Number.parseFloat(row.slice(38, 50));
}

async function openCounter(page, url) {
  await page.goto(url);
  await page.waitForFunction(() => window.voltwiseLoader && window.voltwiseLoader.started &&
    window.Module.voltwise.indices(), null, { timeout: 60000 });
  // From the menu's first entry to "COMPUTER AS FREQUENCY COUNTER"; the first key is the gesture.
  for (let i = 0; i < 11; ++i) await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
}

async function run(sim, policyHeaders, check) {
  const profile = fs.mkdtempSync(path.join(work, 'profile-'));
  const server = new Server({ mounts: { '/': args.site }, headers: { 'Content-Security-Policy': kPolicy, ...policyHeaders } });
  await server.start();
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: args.chromium,
    headless: true,
    args: ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-sync',
      '--use-fake-ui-for-media-stream', '--use-fake-device-for-media-stream',
      `--use-file-for-fake-audio-capture=${toneFile}`, '--autoplay-policy=no-user-gesture-required'],
  });
  const page = context.pages()[0] || await context.newPage();
  const problems = [];
  // The browser's own report of the refusal is no error of the page's.
  page.on('console', (m) => {
    if (m.type() === 'error' && !/^Permissions policy violation: microphone/.test(m.text())) problems.push(m.text());
  });
  page.on('pageerror', (e) => problems.push(String(e)));
  try {
    await openCounter(page, `http://127.0.0.1:${server.port}/?sim=${encodeURIComponent(sim)}`);
    await check(page);
    if (problems.length) fail(`the page reported errors: ${problems.join(' | ')}`);
  } finally {
    await context.close();
    await server.stop();
  }
}

// The readings of ten gates, after the first two.
async function readings(page) {
  const out = [];
  let last = null;
  for (let i = 0; i < 60 && out.length < 12; ++i) {
    await new Promise((resolve) => setTimeout(resolve, 400));
    const f = await frequency(page);
    if (f === last) continue;
    last = f;
    out.push(f);
  }
  return out.slice(2);
}
const median = (values) => {
  const v = [...values].sort((a, b) => a - b);
  return v.length ? v[Math.floor(v.length / 2)] : NaN;
};

// The square wave and the tone side by side, in two pages at once, so that both see the same
// load of the machine.
let square = NaN, tone = NaN, toneStatus = '', audio = null;
const squareRun = run('in0=square:440,in4=audio', {}, async (page) => {
  const got = await readings(page);
  square = median(got);
  console.log(`the bench's 440 Hz square wave: counter readings ${got.join(' ')}`);
});
const toneRun = run('in0=audio', {}, async (page) => {
  const got = await readings(page);
  tone = median(got);
  audio = await page.evaluate(() => window.Module.voltwiseAudio.status());
  toneStatus = await page.evaluate(() => document.getElementById('status').textContent);
  console.log(`the 440 Hz tone through the sound input: counter readings ${got.join(' ')}; input at ` +
    `${audio.rate} Hz, ${Math.round(audio.received / audio.seconds)} samples a second came`);
});
await Promise.all([squareRun, toneRun]);
// Granted: the tone reads as the square wave does.
if (!(square > 0) || !(Math.abs(tone - square) <= 0.1 * square))
  fail(`the tone reads ${tone} Hz where the square wave reads ${square} Hz`);
if (toneStatus !== '') fail(`the status line says "${toneStatus}"`);

// Refused: one sentence, and the counter reads silence.
await run('in0=audio', { 'Permissions-Policy': 'microphone=()' }, async (page) => {
  await page.waitForFunction((text) => document.getElementById('status').textContent === text, kRefused,
    { timeout: 20000 }).catch(() => {});
  const status = await page.evaluate(() => document.getElementById('status').textContent);
  if (status !== kRefused) fail(`the refusal shows "${status}"`);
  await new Promise((resolve) => setTimeout(resolve, 2500));
  const f = await frequency(page);
  console.log(`refused: "${status}"; counter reads ${f}`);
  if (f !== 0) fail(`the counter reads ${f} on silence`);
});

if (!process.exitCode) console.log('sound input test passed');
