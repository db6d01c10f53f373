// The browser's sound input in headless Chromium: a fake microphone plays a tone that this test
// writes (--use-file-for-fake-audio-capture), the page is served under the policy default-src
// 'self' (with WebAssembly allowed), and the frequency counter with input 0 on the sound input
// must read the tone's true frequency once a key has been pressed (the gesture that lets the page
// ask for the microphone): 440 Hz and 1000 Hz, every gate within 0.5 Hz (the counter's
// resolution). Then the tab is as if hidden for 10 minutes: the page gets no turn for 3 s (more
// than it keeps of the input, so the browser drops samples), and the clocks the page reads
// (performance.now and the audio output's timestamps) move on 10 minutes meanwhile, so that the
// page's own time core, trailing clock and gap logic meet what a long-hidden tab gives them. The
// gate that spanned it must be dropped with the gap notice, and every gate after it read the
// tone. (The page lifecycle's freeze does not hold a page that records sound.)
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

// The time of day the counter shows (row 17, column 29), in seconds.
async function shownSeconds(page) {
  const [h, m, sec] = ((await screenText(page)).split('\n')[16] || '').slice(28, 36).split(':').map(Number);
  return h * 3600 + m * 60 + sec;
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
  await page.addInitScript((tone) => {
    // The clocks as a tab hidden for long gives them: moved on by window.voltwiseTestSkew(ms).
    let skew = 0;
    const now = performance.now.bind(performance);
    performance.now = () => now() + skew;
    const stamp = AudioContext.prototype.getOutputTimestamp;
    AudioContext.prototype.getOutputTimestamp = function outputTimestamp() {
      const t = stamp.call(this);
      return { contextTime: t.contextTime, performanceTime: t.performanceTime > 0 ? t.performanceTime + skew : 0 };
    };
    window.voltwiseTestSkew = (ms) => { skew += ms; };
    window.voltwiseTestNow = now;
    // Holes in the tone as the browser hands it to the page (the fake microphone now and then
    // skips or repeats a 10 ms buffer): the real times the samples with a period out of place came.
    window.voltwiseTestHoles = [];
    const Node = window.AudioWorkletNode;
    window.AudioWorkletNode = class extends Node {
      constructor(...a) {
        super(...a);
        const period = this.context.sampleRate / tone;
        let previous = 0, since = -1;
        this.port.addEventListener('message', (e) => {
          for (const v of e.data.samples) {
            if (previous < 0 && v >= 0) {
              if (since >= 0 && Math.abs(since - period) > 3) window.voltwiseTestHoles.push(now());
              since = 0;
            }
            if (since >= 0) ++since;
            previous = v;
          }
        });
      }
    };
  }, hz);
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
// first gate that may have begun before the input ran); whether the notice of a gap showed. A
// reading whose gate may have read a hole in the tone itself (one that came at most a gate, a
// poll and the lag before the reading showed) is not judged: it goes to `excused`.
async function readings(page, count = 10, skip = 2) {
  const out = [];
  let last = null, notice = false;
  for (let i = 0; i < 6 * count && out.length < count + skip; ++i) {
    await sleep(400);
    const { text, t, holes } = await page.evaluate(() => ({
      text: window.Module.voltwiseText.text(), t: window.voltwiseTestNow(), holes: window.voltwiseTestHoles,
    }));
    if ((text.split('\n')[19] || '').includes('SIGNAL INTERRUPTED')) notice = true;
    const f = Number.parseFloat((text.split('\n')[16] || '').slice(38, 50));
    if (f === last) continue;
    last = f;
    out.push({ f, holed: holes.some((h) => h > t - 1700 && h <= t) });
  }
  const judged = out.slice(skip);
  return {
    got: judged.filter((r) => !r.holed).map((r) => r.f), excused: judged.filter((r) => r.holed).map((r) => r.f), notice,
  };
}
const near = (f, hz) => Math.abs(f - hz) <= 0.5;
const excusedText = (excused) => (excused.length ? `; across a hole in the tone itself, not judged: ${excused.join(' ')}` : '');

for (const hz of [440, 1000]) {
  test(`the ${hz} Hz tone through the sound input${hz === 440 ? ', and a tab hidden for 10 minutes' : ''}`, () => run('in0=audio', {}, async (page, fail) => {
    const { got, excused } = await readings(page);
    const audio = await page.evaluate(() => window.Module.voltwiseAudio.status());
    const status = await statusText(page);
    console.log(`the ${hz} Hz tone through the sound input: counter readings ${got.join(' ')}; input at ` +
      `${audio.rate} Hz, ${Math.round(audio.received / audio.seconds)} samples a second came${excusedText(excused)}`);
    if (got.length < 3 || excused.length > 2 || !got.every((f) => near(f, hz)))
      fail(`the ${hz} Hz tone reads ${got.join(' ')}`);
    if (status !== '' && !/fell behind its live signal/.test(status)) fail(`the status line says "${status}"`);
    if (hz !== 440) return;
    // Hidden for 10 minutes: no turn for the page meanwhile, the clocks 10 minutes on after it.
    const shownBefore = await shownSeconds(page);
    await page.evaluate(() => {
      const end = performance.now() + 3000;
      while (performance.now() < end) { /* the page's turn is held */ }
      window.voltwiseTestSkew(600000);
    });
    const after = await readings(page, 8, 1);
    const moved = (await shownSeconds(page)) - shownBefore;
    const dropped = (await page.evaluate(() => window.Module.voltwiseAudio.status())).dropped;
    console.log(`after 10 minutes hidden: the shown time moved ${moved.toFixed(0)} s; counter readings ` +
      `${after.got.join(' ')}; gap notice ${after.notice ? 'shown' : 'not shown'}; ${dropped} samples dropped` +
      `${excusedText(after.excused)}`);
    if (!(moved >= 600 && moved < 700)) fail(`the page's clock moved ${moved} s, not 10 minutes`);
    if (after.got.length < 3 || after.excused.length > 2 || !after.got.every((f) => near(f, hz)))
      fail(`after 10 minutes hidden the counter read ${after.got.join(' ')}`);
    if (!after.notice) fail('the gate across the hidden time was not dropped with the gap notice');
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
