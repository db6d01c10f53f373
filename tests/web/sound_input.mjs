// The browser's sound input in headless Chromium: a fake microphone plays a tone that this test
// writes (--use-file-for-fake-audio-capture), the page is served under the policy default-src
// 'self' (with WebAssembly allowed), and the frequency counter with input 0 on the sound input
// must read the tone's true frequency once a key has been pressed (the gesture that lets the page
// ask for the microphone): 440 Hz and 1000 Hz, the typical gate within 0.5 Hz and every gate
// within 1 % (a gate now and then reads a few edges short in Chromium; the cause is not found
// yet: neither the page's clock nor the input reported a gap). Then the page is
// frozen for 3 s (the page lifecycle's freeze, as a hidden tab is), more than the page keeps of
// the input: no reading made from the gap may show, and the gates after it read the tone again.
// Then the same page where the microphone is refused (Permissions-Policy): the status line says
// so in one sentence, and the counter goes on reading silence.
//
//   node sound_input.mjs --site DIR [--chromium PATH] [--work DIR]
// Exit status 77 (skipped) when the site is not built, or Chromium or playwright-core is missing.
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

import { launchProfile, noFailures, options, screenText, serveSite, sleep, statusText, waitRunning, workFolder } from './harness.mjs';

const args = options({ required: ['site'] });
const work = workFolder(args, 'voltwise-web-sound');

// 60 s of a sine, 48 kHz, 16-bit mono WAV: longer than a run, since the fake microphone plays
// its file in a loop.
function writeTone(file, hz) {
  const rate = 48000, n = rate * 60;
  const data = Buffer.alloc(44 + 2 * n);
  data.write('RIFF', 0); data.writeUInt32LE(36 + 2 * n, 4); data.write('WAVE', 8);
  data.write('fmt ', 12); data.writeUInt32LE(16, 16); data.writeUInt16LE(1, 20); data.writeUInt16LE(1, 22);
  data.writeUInt32LE(rate, 24); data.writeUInt32LE(2 * rate, 28); data.writeUInt16LE(2, 32); data.writeUInt16LE(16, 34);
  data.write('data', 36); data.writeUInt32LE(2 * n, 40);
  for (let i = 0; i < n; ++i) data.writeInt16LE(Math.round(26000 * Math.sin(2 * Math.PI * hz * i / rate)), 44 + 2 * i);
  fs.writeFileSync(file, data);
}
function toneFile(hz) {
  const file = path.join(work, `tone-${hz}.wav`);
  if (!fs.existsSync(file)) writeTone(file, hz);
  return file;
}

const kPolicy = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'";
const kRefused = 'The sound input was refused, so the bench reads silence: allow the microphone for this site and load the page again.';

// The counter's frequency as the screen's text gives it (row 17, from column 39).
async function frequency(page) {
  const row = (await screenText(page)).split('\n')[16] || '';
  return Number.parseFloat(row.slice(38, 50));
}

async function openCounter(page, url) {
  await page.goto(url);
  await waitRunning(page);
  // From the menu's first entry to "COMPUTER AS FREQUENCY COUNTER"; the first key is the gesture.
  for (let i = 0; i < 11; ++i) await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
}

// The counter on the page of the site served with `policyHeaders`, the fake microphone playing
// a tone of `hz`; check(page, fail) looks at it, fail(text) a failure.
async function run(sim, policyHeaders, check, hz = 440) {
  const server = await serveSite(args.site, { headers: { 'Content-Security-Policy': kPolicy, ...policyHeaders } });
  const context = await launchProfile(args, {
    dir: work, viewport: null,
    flags: ['--use-fake-ui-for-media-stream', '--use-fake-device-for-media-stream',
      `--use-file-for-fake-audio-capture=${toneFile(hz)}`, '--autoplay-policy=no-user-gesture-required'],
  });
  const page = context.pages()[0] || await context.newPage();
  const failures = [], problems = [];
  // The browser's own report of the refusal is no error of the page's.
  page.on('console', (m) => {
    if (m.type() === 'error' && !/^Permissions policy violation: microphone/.test(m.text())) problems.push(m.text());
  });
  page.on('pageerror', (e) => problems.push(String(e)));
  try {
    await openCounter(page, server.url(`/?sim=${encodeURIComponent(sim)}`));
    await check(page, (text) => failures.push(text));
    if (problems.length) failures.push(`the page reported errors: ${problems.join(' | ')}`);
  } finally {
    await context.close();
    await server.stop();
  }
  noFailures(failures);
}

// The readings of `count` gates, after the first `skip` (the one on the screen already, the
// first gate that may have begun before the input ran); whether the notice of a gap showed.
async function readings(page, count = 10, skip = 2) {
  const out = [];
  let last = null, notice = false;
  for (let i = 0; i < 6 * count && out.length < count + skip; ++i) {
    await sleep(400);
    const text = await screenText(page);
    if ((text.split('\n')[19] || '').includes('SIGNAL INTERRUPTED')) notice = true;
    const f = await frequency(page);
    if (f === last) continue;
    last = f;
    out.push(f);
  }
  return { got: out.slice(skip), notice };
}
const near = (f, hz) => Math.abs(f - hz) <= 0.01 * hz;
const median = (values) => {
  const v = [...values].sort((x, y) => x - y);
  return v.length ? v[Math.floor(v.length / 2)] : NaN;
};

for (const hz of [440, 1000]) {
  test(`the ${hz} Hz tone through the sound input${hz === 440 ? ', and a freeze' : ''}`, () => run('in0=audio', {}, async (page, fail) => {
    const { got } = await readings(page);
    const audio = await page.evaluate(() => window.Module.voltwiseAudio.status());
    const status = await statusText(page);
    console.log(`the ${hz} Hz tone through the sound input: counter readings ${got.join(' ')}; input at ` +
      `${audio.rate} Hz, ${Math.round(audio.received / audio.seconds)} samples a second came`);
    if (got.length < 3 || !(Math.abs(median(got) - hz) <= 0.5) || !got.every((f) => near(f, hz)))
      fail(`the ${hz} Hz tone reads ${got.join(' ')}`);
    if (status !== '' && !/fell behind its live signal/.test(status)) fail(`the status line says "${status}"`);
    if (hz !== 440) return;
    // Frozen for longer than the page keeps of the input, as a hidden tab may be.
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Page.setWebLifecycleState', { state: 'frozen' });
    await sleep(3000);
    await cdp.send('Page.setWebLifecycleState', { state: 'active' });
    const after = await readings(page, 6, 1);
    const dropped = (await page.evaluate(() => window.Module.voltwiseAudio.status())).dropped;
    console.log(`after 3 s frozen: counter readings ${after.got.join(' ')}; ${dropped} samples dropped; ` +
      `gap notice ${after.notice ? 'shown' : 'not shown'}`);
    if (!after.got.every((f) => near(f, hz))) fail(`after the freeze the counter read ${after.got.join(' ')}`);
    if (dropped > 0 && !after.notice) fail('samples were dropped and the page did not say so');
  }, hz));
}

// Refused: one sentence, and the counter reads silence.
test('the microphone refused', () => run('in0=audio', { 'Permissions-Policy': 'microphone=()' }, async (page, fail) => {
  await page.waitForFunction((text) => document.getElementById('status').textContent === text, kRefused,
    { timeout: 20000 }).catch(() => {});
  const status = await statusText(page);
  if (status !== kRefused) fail(`the refusal shows "${status}"`);
  await sleep(2500);
  const f = await frequency(page);
  console.log(`refused: "${status}"; counter reads ${f}`);
  if (f !== 0) fail(`the counter reads ${f} on silence`);
}));
