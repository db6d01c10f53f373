// The canvas's text alternative: the grid beside the canvas holds the screen's text as the
// headless runner's --text gives it, with the menu's bar marked, and the live region announces
// the entry the bar moves to, at most a few times a second.
import { test } from 'node:test';

import { noFailures, runnerText, serveSite, sleep, waitUntilWaiting } from './harness.mjs';

// context(): the browser context to open the page in.
export const textAlternativeTests = (context, args, work) => test('text alternative', async () => {
  const server = await serveSite(args.site);
  const page = await context().newPage();
  const failures = [];
  try {
    await page.goto(server.url());
    await waitUntilWaiting(page);
    const grid = () => page.evaluate(() => window.Module.voltwiseText.text());
    await page.waitForFunction(() => window.Module.voltwiseText.updates() > 0, null, { timeout: 10000 });
    const menu = await grid();
    if (menu !== runnerText(args, work, 'text-alternative', ''))
      failures.push(`the text beside the canvas is not the menu's text:\n${menu}`);
    const roles = await page.evaluate(() => {
      const live = document.getElementById('screen-changes');
      return {
        live: live && live.getAttribute('aria-live'),
        described: document.getElementById('screen').getAttribute('aria-describedby'),
        mark: Array.from(document.querySelectorAll('#screen-text mark'), (m) => m.textContent),
      };
    });
    if (roles.live !== 'polite') failures.push('there is no polite live region');
    if (roles.described !== 'screen-text') failures.push('the canvas is not described by the text');
    if (roles.mark.join('|') !== 'BASIC COLOUR CODES') failures.push(`the bar marks "${roles.mark.join('|')}"`);

    const before = await page.evaluate(() => window.Module.voltwiseText.updates());
    await page.keyboard.press('ArrowDown');
    await page.waitForFunction(() => window.Module.voltwiseText.announced() === 'RESISTOR VALUES AND COLOUR CODES',
      null, { timeout: 5000 }).catch(() => {});
    const announced = await page.evaluate(() => window.Module.voltwiseText.announced());
    if (announced !== 'RESISTOR VALUES AND COLOUR CODES')
      failures.push(`after the bar moved down the page announces "${announced}"`);
    const marks = await page.evaluate(() => Array.from(document.querySelectorAll('#screen-text mark'), (m) => m.textContent));
    if (marks.join('|') !== 'RESISTOR VALUES AND COLOUR CODES') failures.push(`the bar marks "${marks.join('|')}"`);

    // Twenty moves in quick succession give only a few updates.
    const start = Date.now();
    for (let i = 0; i < 20; ++i) await page.keyboard.press(i % 2 ? 'ArrowUp' : 'ArrowDown');
    await waitUntilWaiting(page);
    await sleep(700);
    const seconds = (Date.now() - start) / 1000;
    const updates = (await page.evaluate(() => window.Module.voltwiseText.updates())) - before;
    if (updates > Math.ceil(seconds / 0.3) + 2) failures.push(`${updates} updates in ${seconds} s`);
  } finally {
    await page.close();
    await server.stop();
  }
  noFailures(failures);
});
