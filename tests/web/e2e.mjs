// The suite in headless Chromium, compared with the headless runner pixel for pixel.
//
//   node e2e.mjs --site DIR --suite DIR --headless PATH --scaler PATH [--work DIR] [--chromium PATH]
//
// --site: the browser build's folder (index.html, voltwise.js, .wasm, .data); --suite: the data
// files that were packed into it; --headless: the native voltwise-headless; --scaler: the native
// web_scaled_picture (tests/web/tools), which scales a picture as the suite does. For each case of
// cases.mjs the page is served from a local server of its own (a new origin, so browser storage
// starts empty; a case that names a page is opened on it, ?open= and --open), the keys are typed
// into it, and when the suite waits for a key again its screen is compared with the runner's
// shot after the same keys: the colour indices the page exposes
// and the pixels on the canvas (against the shot scaled to the canvas's size by the suite's own
// sharp-bilinear routine, from --scaler). On a mismatch NAME-STAGE-page.png and the runner's
// NAME-STAGE-runner.png are left in the work folder. Then the page's keys and size, the mouse
// and touch, the classroom's needs, the two ways of drawing and the text alternative.
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { cases } from './cases.mjs';
import { classroomTests } from './classroom.mjs';
import {
  compare, kHeight, kWaitMs, kWidth, launchProfile, noFailures, options, pageScreen, runnerShot, serveSite,
  statusText, suiteFolder, waitUntilWaiting, workFolder,
} from './harness.mjs';
import { writePalettePng } from './png.mjs';
import { pointerTests } from './pointer.mjs';
import { presenterTests } from './presenters.mjs';
import { textAlternativeTests } from './text_alternative.mjs';

const args = options({ required: ['site', 'suite', 'headless', 'scaler'] });
const work = workFolder(args, 'voltwise-web');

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

// Each stage goes on from the hand-off file the stage before it left, as the page does; a case
// that ends with a failing program expects the runner's exit status 1.
function runnerShots(testCase) {
  const dir = suiteFolder(args, work, testCase.name);
  return stagesOf(testCase).map(({ keys, fails }, stage) => runnerShot(args, work, `${testCase.name}-${stage}`, keys, {
    dir, options: ['--write-handoff', ...(testCase.sim ? ['--sim', testCase.sim] : [])], status: fails ? 1 : 0,
    program: testCase.open ? ['--open', testCase.open] : ['ZEMOMENU'],
  }));
}

async function runCase(context, testCase) {
  const shots = runnerShots(testCase);
  const server = await serveSite(args.site);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  if (testCase.noStorage === 'missing')
    await page.addInitScript(() => Object.defineProperty(window, 'indexedDB', { get: () => undefined }));
  if (testCase.noStorage === 'refused')
    await page.addInitScript(() => { indexedDB.open = () => { throw new DOMException('refused', 'SecurityError'); }; });
  const failures = [];
  try {
    if (testCase.open && testCase.stages.length > 1) throw new Error('a case that opens a page by name has one stage');
    const settings = new URLSearchParams();
    if (testCase.open) settings.set('open', testCase.open);
    if (testCase.sim) settings.set('sim', testCase.sim);
    await page.goto(server.url(settings.size ? `/?${settings}` : '/'));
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
      const problems = compare(screen, shots[stage]);
      if (wantStatus ? !screen.status.startsWith(wantStatus) : screen.status)
        problems.push(`the page says "${screen.status}"${wantStatus ? `, not "${wantStatus}..."` : ''}`);
      if (problems.length) {
        const out = path.join(work, `${testCase.name}-${stage}-page.png`);
        fs.writeFileSync(out, writePalettePng(kWidth, kHeight, screen.indices, shots[stage].palette));
        failures.push(`stage ${stage} (keys "${keys}"): ${problems.join('; ')} (see ${out} and ${shots[stage].path})`);
      }
    }
  } finally {
    await page.close();
    await server.stop();
  }
  return failures.concat(errors.map((e) => `page error: ${e}`));
}

describe('the page against the runner', () => {
  let context;
  before(async () => { context = await launchProfile(args); });
  after(() => context.close());

  for (const testCase of cases)
    test(testCase.name, async () => noFailures(await runCase(context, testCase)));

  // The page takes the keys the suite uses from the browser: their default actions are
  // prevented, and the screen is the largest 4:3 picture the window holds.
  test('page keys and scale', async () => {
    const server = await serveSite(args.site);
    const page = await context.newPage();
    const failures = [];
    try {
      await page.goto(server.url());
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
      // Every key the key table hands the browser (web_constants.js) is one the browser knows by that name
      // (Playwright refuses a name that is no key), and the page takes it.
      const named = await page.evaluate(() => Object.keys(window.Module.voltwiseKeys.byKey));
      await page.evaluate(() => { window.prevented = []; });
      for (const k of named) await page.keyboard.press(k);
      const taken = await page.evaluate(() => window.prevented);
      for (const [key, prevented] of taken) if (!prevented) failures.push(`the browser keeps the table's key "${key}"`);
      if (taken.map(([key]) => key).join() !== named.join())
        failures.push(`the table's keys ${named.join()} came as ${taken.map(([key]) => key).join()}`);

      // Bench settings the page cannot use are named, and the suite does not start.
      await page.goto(server.url('/?sim=in9%3Dlow'));
      await page.waitForFunction(() => /in9/.test(document.getElementById('status').textContent), null,
        { timeout: kWaitMs }).catch(() => failures.push('bad bench settings are not named on the page'));
      // A NUL in the address does not cut the line short.
      await page.goto(server.url('/?sim=in0%3Dsq%00uare'));
      await page.waitForFunction(() => /sq\\x00uare" is not valid/.test(document.getElementById('status').textContent),
        null, { timeout: kWaitMs }).catch(async () => failures.push('with a NUL in ?sim= the status line says ' +
          JSON.stringify(await statusText(page))));
    } finally {
      await page.close();
      await server.stop();
    }
    noFailures(failures);
  });

  textAlternativeTests(() => context, args, work);
});

pointerTests(args, work);
classroomTests(args, work);
presenterTests(args, work);
