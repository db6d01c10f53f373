// The mouse on a desktop, and touch with the on-screen keys on an emulated phone (portrait) and
// tablet (landscape): the screens after clicks, double clicks, the wheel and taps match the
// headless runner's shots of the same keys ({PICK n} a click on entry n, {WHEELUP} {WHEELDOWN}).
import { after as afterAll, before as beforeAll, describe, test } from 'node:test';

import {
  compare, devices, kDesktop, launchBrowser, noFailures, pageScreen, runnerShot, serveSite, waitUntilWaiting,
} from './harness.mjs';

// Rows a column of the main menu and the power-supply sub-menu.
const kMenuRows = 15, kSubmenuRows = 4;

// The middle of entry i of a list, in the page's CSS pixels.
async function entryPoint(page, i, rows) {
  const r = await page.evaluate(() => {
    const b = document.getElementById('screen').getBoundingClientRect();
    return { left: b.left, top: b.top, width: b.width, height: b.height };
  });
  const x = 8 * (39 * Math.floor(i / rows) + 3) + 132, y = 14 * (i % rows + 3) + 7;
  return { x: r.left + x * r.width / 640, y: r.top + y * r.height / 350 };
}

async function expectScreen(page, check, name, keys) {
  await waitUntilWaiting(page);
  const problems = compare(await pageScreen(page), runnerShot(check.args, check.work, name, keys));
  if (problems.length) check.failures.push(`${name} (as "${keys}"): ${problems.join('; ')}`);
}

async function mouse(browser, check, base) {
  const context = await browser.newContext({ viewport: kDesktop });
  const page = await context.newPage();
  page.on('pageerror', (e) => check.failures.push(`page error: ${e}`));
  await page.goto(base);
  await waitUntilWaiting(page);
  let p = await entryPoint(page, 17, kMenuRows);
  await page.mouse.click(p.x, p.y);
  await page.mouse.move(p.x, p.y);
  await page.mouse.wheel(0, -100);
  // Outside the entries and outside the picture: nothing.
  await page.mouse.click(5, 5);
  await page.mouse.click(640, 760);
  await expectScreen(page, check, 'mouse-menu', '{PICK 17}{WHEELUP}');
  p = await entryPoint(page, 24, kMenuRows);
  await page.mouse.dblclick(p.x, p.y);
  await waitUntilWaiting(page);
  p = await entryPoint(page, 1, kSubmenuRows);
  await page.mouse.click(p.x, p.y);
  await page.mouse.wheel(0, 100);
  const submenu = '{PICK 17}{WHEELUP}{PICK 24}{PICK 24}{PICK 1}{WHEELDOWN}';
  await expectScreen(page, check, 'mouse-submenu', submenu);
  // A double click on the highlighted entry opens it once: its second click does not reach the
  // page that follows.
  p = await entryPoint(page, 2, kSubmenuRows);
  await page.mouse.dblclick(p.x, p.y);
  await expectScreen(page, check, 'mouse-bi-phase', `${submenu}{ENTER}`);
  // Resized frame after frame, down to 160 x 120: the picture follows, every row and column kept.
  for (const [w, h] of [[700, 500], [333, 999], [1000, 300], [161, 121], [900, 700]])
    await page.setViewportSize({ width: w, height: h });
  await page.setViewportSize({ width: 160, height: 120 });
  await expectScreen(page, check, 'mouse-tiny', `${submenu}{ENTER}`);
  await page.setViewportSize({ width: 1280, height: 800 });
  if (await page.evaluate(() => getComputedStyle(document.getElementById('keybar')).display !== 'none'))
    check.failures.push('the key bar shows on a desktop without touch');
  // The corner button turns it on, and the picture makes room for it.
  await page.locator('#keybar-toggle').click();
  await waitUntilWaiting(page);
  const room = await page.evaluate(() => {
    const b = document.getElementById('keybar').getBoundingClientRect();
    const c = document.getElementById('screen').getBoundingClientRect();
    return { shown: b.width > 0 && b.height > 0, apart: c.right <= b.left + 0.5 || c.bottom <= b.top + 0.5 };
  });
  if (!room.shown || !room.apart) check.failures.push(`the corner button: key bar ${JSON.stringify(room)}`);
  await context.close();
}

async function touch(browser, check, base, device, name) {
  const context = await browser.newContext({ ...devices[device] });
  const page = await context.newPage();
  page.on('pageerror', (e) => check.failures.push(`page error: ${e}`));
  await page.goto(base);
  await waitUntilWaiting(page);
  const tapEntry = async (i) => {
    const p = await entryPoint(page, i, kMenuRows);
    await page.touchscreen.tap(p.x, p.y);
  };
  const tapKey = (label) => page.locator(`#keybar button[aria-label="${label}"]`).tap();
  // ZENER DIODE: a tap moves the bar there, a second opens it; + steps R1 up; Escape leaves.
  await tapEntry(9);
  await tapEntry(9);
  await waitUntilWaiting(page);
  const bar = await page.evaluate(() => {
    const b = document.getElementById('keybar').getBoundingClientRect();
    const c = document.getElementById('screen').getBoundingClientRect();
    const buttons = Array.from(document.querySelectorAll('#keybar button'), (e) => {
      const r = e.getBoundingClientRect();
      return { name: e.getAttribute('aria-label'), w: r.width, h: r.height, right: r.right, bottom: r.bottom };
    });
    return { bar: { left: b.left, top: b.top }, canvas: { right: c.right, bottom: c.bottom }, buttons,
      viewport: { w: innerWidth, h: innerHeight } };
  });
  const names = bar.buttons.map((b) => b.name).join(' ');
  if (names !== 'Up Down Step up Step down Decade up Decade down Menu Pause Help Read the page Save data Save picture Record Copy link') check.failures.push(`${name}: the zener page's keys are "${names}"`);
  for (const b of bar.buttons) {
    if (b.w < 44 || b.h < 44) check.failures.push(`${name}: the button ${b.name} is ${b.w} x ${b.h} CSS pixels`);
    if (b.right > bar.viewport.w + 0.5 || b.bottom > bar.viewport.h + 0.5)
      check.failures.push(`${name}: the button ${b.name} is outside the screen`);
  }
  if (bar.canvas.bottom > bar.bar.top + 0.5 && bar.canvas.right > bar.bar.left + 0.5)
    check.failures.push(`${name}: the picture and the key bar overlap`);
  // Pause holds the page and says so; it is the suite's key, not the page's: after it the
  // page has had only the + below.
  await tapKey('Pause');
  await page.waitForFunction(() => document.title.endsWith(' - paused'), null, { timeout: 5000 })
    .catch(async () => check.failures.push(`${name}: the title is "${await page.title()}" while paused`));
  const pressedState = await page.locator('#keybar-pause').getAttribute('aria-pressed');
  if (pressedState !== 'true') check.failures.push(`${name}: the Pause button is not pressed while paused`);
  await tapKey('Pause');
  await page.waitForFunction(() => !document.title.includes('paused'), null, { timeout: 5000 })
    .catch(() => check.failures.push(`${name}: the title still says paused after Pause again`));
  await tapKey('Step up');
  await expectScreen(page, check, `${name}-zener`, '{PICK 9}{PICK 9}+');
  await tapKey('Menu');
  await expectScreen(page, check, `${name}-escape`, '{PICK 9}{PICK 9}+{ESC}');
  // Back on the menu the bar stands on ZENER DIODE: one tap opens it; the on-screen M leaves.
  await tapEntry(9);
  await waitUntilWaiting(page);
  await tapKey('Menu');
  await expectScreen(page, check, `${name}-m`, '{PICK 9}{PICK 9}+{ESC}{PICK 9}M');
  // A held key repeats; when the page changes under it (Escape from the keyboard), it stops: the
  // menu gets none of its repeats.
  await tapEntry(9);
  await waitUntilWaiting(page);
  const held = page.locator('#keybar button[aria-label="Down"]');
  const touchAt = { pointerType: 'touch', isPrimary: true, button: 0, pointerId: 7 };
  const pressed = () => page.evaluate(() => window.Module.voltwiseKeybar.pressed());
  const before = await pressed();
  await held.dispatchEvent('pointerdown', touchAt);
  await page.waitForTimeout(800);
  await page.keyboard.press('Escape');
  const atSwitch = await pressed();
  await page.waitForTimeout(600);
  const after = await pressed();
  await page.evaluate(() => document.querySelectorAll('#keybar button').forEach(
    (b) => b.dispatchEvent(new PointerEvent('pointerup', { pointerType: 'touch', pointerId: 7 }))));
  if (atSwitch - before < 3) check.failures.push(`${name}: a held Down gave ${atSwitch - before} keys in 0.8 s`);
  if (after !== atSwitch) check.failures.push(`${name}: a held key went on after the page changed`);
  await expectScreen(page, check, `${name}-held`, '{PICK 9}{PICK 9}+{ESC}{PICK 9}M{PICK 9}{ESC}');
  await context.close();
}

export function pointerTests(args, work) {
  describe('mouse, touch and on-screen keys', () => {
    let server, browser;
    beforeAll(async () => {
      server = await serveSite(args.site);
      browser = await launchBrowser(args);
    });
    afterAll(async () => {
      await browser.close();
      await server.stop();
    });
    const check = async (run) => {
      const failures = [];
      await run({ args, work, failures });
      noFailures(failures);
    };
    test('the mouse', () => check((c) => mouse(browser, c, server.url())));
    test('touch on a phone', () => check((c) => touch(browser, c, server.url(), 'Pixel 7', 'phone')));
    test('touch on a tablet', () => check((c) => touch(browser, c, server.url(), 'iPad (gen 7) landscape', 'tablet')));
  });
}
