// Both ways of drawing the picture (WebGL, even on the processor, and the 2D canvas), enlarged
// and smaller than the source, match the runner's shot scaled by the suite's own routine; a
// still page draws nothing, and a new window size draws the picture once, at the new size.
import { test } from 'node:test';

import { compare, launchBrowser, noFailures, pageScreen, runnerShot, serveSite, waitUntilWaiting } from './harness.mjs';

const kSizes = [
  { width: 1280, height: 800, canvas: '1067 x 800' },  // enlarged: one filtered fetch a pixel
  { width: 560, height: 420, canvas: '560 x 420' },   // narrower than the source
];

export const presenterTests = (args, work) => test('WebGL and 2D canvas, sizes, drawing only when needed', async () => {
  const server = await serveSite(args.site);
  const browser = await launchBrowser(args);
  const failures = [];
  // The power-supply sub-menu: the bar, boxes and text in several colours.
  const keys = `${'{DOWN}'.repeat(9)}{RIGHT}{ENTER}`;
  try {
    const shot = runnerShot(args, work, 'presenters', keys);
    for (const presenter of ['webgl-software', '2d']) {
      const page = await browser.newPage({ viewport: { width: kSizes[0].width, height: kSizes[0].height } });
      page.on('pageerror', (e) => failures.push(`${presenter}: page error: ${e}`));
      await page.addInitScript((p) => { window.Module = { voltwisePresenter: p }; }, presenter);
      await page.goto(server.url());
      await waitUntilWaiting(page);
      // "Connect a board" takes room of its own above the picture (none lies under it); these
      // sizes are the picture's in the whole page.
      await page.evaluate(() => { const b = document.getElementById('board'); if (b) b.remove(); });
      await waitUntilWaiting(page);
      for (const k of [...Array(9).fill('ArrowDown'), 'ArrowRight', 'Enter'])
        await page.keyboard.press(k);
      const cost = () => page.evaluate(() => window.Module.voltwise.presentCost());
      for (const [i, size] of kSizes.entries()) {
        const before = await cost();
        if (i > 0) await page.setViewportSize({ width: size.width, height: size.height });
        await waitUntilWaiting(page);
        await page.waitForTimeout(500);
        const after = await cost();
        const kind = presenter === '2d' ? '2d' : 'webgl (software)';
        if (after.kind !== kind) failures.push(`${presenter}: the page draws with ${after.kind}`);
        // A new size: drawn once more; the same size and picture: not drawn at all.
        const still = await cost();
        await page.waitForTimeout(500);
        const later = await cost();
        if (later.drawn !== still.drawn) failures.push(`${presenter}: a still page was drawn ${later.drawn - still.drawn} times`);
        if (i > 0 && after.drawn - before.drawn !== 1)
          failures.push(`${presenter}: a new window size drew ${after.drawn - before.drawn} times, not once`);
        const screen = await pageScreen(page);
        if (`${screen.width} x ${screen.height}` !== size.canvas)
          failures.push(`${presenter}: the canvas is ${screen.width} x ${screen.height}, not ${size.canvas}`);
        for (const p of compare(screen, shot)) failures.push(`${presenter} at ${size.canvas}: ${p}`);
      }
      await page.close();
    }
  } finally {
    await browser.close();
    await server.stop();
  }
  noFailures(failures);
});
