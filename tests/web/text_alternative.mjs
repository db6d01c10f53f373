// The canvas's text alternative: the grid beside the canvas holds the screen's text as the
// headless runner's --text gives it, with the menu's bar marked, and the live region announces
// the entry the bar moves to, at most a few times a second.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

function runnerText(args, work, keys) {
  const dir = fs.mkdtempSync(path.join(work, 'text-alternative-dir-'));
  for (const f of fs.readdirSync(args.suite)) {
    const from = path.join(args.suite, f);
    if (fs.statSync(from).isFile() && !f.startsWith('voltwise')) fs.copyFileSync(from, path.join(dir, f));
  }
  const out = path.join(work, 'text-alternative.txt');
  const run = spawnSync(args.headless, ['--dir', dir, '--keys', keys, '--text', out, 'ZEMOMENU'], { encoding: 'utf8' });
  if (run.status !== 0) throw new Error(`the runner ended with status ${run.status}: ${run.stderr}`);
  return fs.readFileSync(out, 'utf8').replace(/\n$/, '');
}

export async function checkTextAlternative(context, args, work, serve, waitUntilWaiting) {
  const server = await serve(path.resolve(args.site));
  const page = await context.newPage();
  const failures = [];
  try {
    await page.goto(`http://127.0.0.1:${server.address().port}/`);
    await waitUntilWaiting(page);
    const grid = () => page.evaluate(() => window.Module.voltwiseText.text());
    await page.waitForFunction(() => window.Module.voltwiseText.updates() > 0, null, { timeout: 10000 });
    const menu = await grid();
    if (menu !== runnerText(args, work, ''))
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
    await new Promise((resolve) => setTimeout(resolve, 700));
    const seconds = (Date.now() - start) / 1000;
    const updates = (await page.evaluate(() => window.Module.voltwiseText.updates())) - before;
    if (updates > Math.ceil(seconds / 0.3) + 2) failures.push(`${updates} updates in ${seconds} s`);
  } finally {
    await page.close();
    server.close();
  }
  return failures;
}
