// The suite as a web app in headless Chromium: kept for offline use after one visit, a new version
// used whole at the next visit, a sentence for every way loading fails, the suite under a strict
// Content-Security-Policy, in a sub-folder, two copies on one server, two tabs of one copy, inside
// a frame, and Chrome's installability check.
//
//   node app.mjs --site DIR --program DIR --static DIR --worker FILE --stamp FILE [--work DIR]
//        [--chromium PATH] [--cmake PATH]
//
// --site: the built site; --program, --static, --worker, --stamp: what the site was made from
// (the linker's voltwise.js/.wasm/.data, platform/web/site, sw.js, stamp_site.cmake), used to make
// a second version of the site.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

import { launchProfile, noFailures, options, screenHash, Server, waitStarted as started, workFolder } from './harness.mjs';

const kWaitMs = 30000;
const kStrictPolicy = "default-src 'self'";
// The policy the README gives: the site's own files, and WebAssembly compiled from them.
const kSuitePolicy = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'";

// Presses keys ('{DOWN}' and the like, or characters) and waits until the suite has taken them
// and what it saves is in storage.
async function press(page, script, target = page) {
  for (const token of script.match(/\{[A-Z]+\}|./g) || []) {
    const names = { '{DOWN}': 'ArrowDown', '{UP}': 'ArrowUp', '{HOME}': 'Home', '{ENTER}': 'Enter', '{ESC}': 'Escape' };
    await page.keyboard.press(names[token] || token);
  }
  await target.waitForFunction(() => {
    const s = window.Module.voltwise.status();
    return s.keysPending === 0 && s.emptyPolls >= 2 && !s.saving;
  }, null, { timeout: kWaitMs, polling: 20 });
}

const down = (n) => '{DOWN}'.repeat(n);
// Into the diode module at a menu entry and back: the menu keeps that entry in the hand-off file.
const kChooseZener = `{HOME}${down(9)}{ENTER}M`;
const kChooseSimpleDiode = `{HOME}${down(7)}{ENTER}M`;

// Waits until the service worker keeps a whole version of the site; returns the cache names.
function kept(page) {
  return page.evaluate(async () => {
    while (['', 'checking'].includes(window.voltwiseLoader.worker)) await new Promise((resolve) => setTimeout(resolve, 50));
    const registration = await navigator.serviceWorker.ready;
    const scope = registration.scope;
    for (;;) {
      const keys = (await caches.keys()).filter((k) => k.startsWith(`voltwise ${scope} `));
      if (keys.length === 1 && registration.active && registration.active.state === 'activated' &&
          !registration.installing && !registration.waiting)
        return { scope, keys };
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  });
}

// The names of the site's files the page asked for (index.html aside).
function loadedNames(page) {
  return page.evaluate(() => performance.getEntriesByType('resource')
    .map((e) => new URL(e.name).pathname.split('/').pop()).filter((n) => n !== '' && n !== 'sw.js'));
}

async function withPage(context, server, work) {
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  try {
    await work(page);
  } finally {
    await page.close();
  }
  return errors.map((e) => `page error: ${e}`);
}

// A second version of the site: the same program with other bytes in its script and module.
function makeSecondVersion(args, work) {
  const program = path.join(work, 'program-b'), site = path.join(work, 'site-b');
  fs.rmSync(program, { recursive: true, force: true });
  fs.cpSync(args.program, program, { recursive: true });
  fs.appendFileSync(path.join(program, 'voltwise.js'), '\n// second version\n');
  // A custom section named "v" holding "2": a valid module with other bytes.
  fs.appendFileSync(path.join(program, 'voltwise.wasm'), Buffer.from([0, 3, 1, 0x76, 0x32]));
  const run = spawnSync(args.cmake, [`-DPROGRAM_DIR=${program}`, `-DSTATIC_DIR=${args.static}`,
    `-DWORKER=${args.worker}`, `-DSITE_DIR=${site}`, '-P', args.stamp], { encoding: 'utf8' });
  if (run.status !== 0) throw new Error(`stamp_site.cmake failed: ${run.stderr}`);
  return site;
}

const siteNames = (dir) => new Set(fs.readdirSync(dir));

// The file with one byte changed near its end (inside the script's last comment or the module's
// last section, so that only its checks can tell).
function sameSizeAltered(file) {
  const bytes = Buffer.from(fs.readFileSync(file));
  const at = bytes.length - 2;
  bytes[at] = bytes[at] === 0x20 ? 0x21 : 0x20;
  return bytes;
}

const tests = {
  // After one visit the suite starts with the server stopped, and with the network off (the
  // server compresses what it sends).
  async offline({ context, args }) {
    const server = await new Server({ mounts: { '/': args.site }, gzip: true }).start();
    const failures = [];
    try {
      failures.push(...await withPage(context, server, async (page) => {
        await page.goto(server.url());
        await started(page);
        const menu = await screenHash(page);
        await kept(page);
        await server.stop();
        await page.reload();
        await started(page);
        if (await screenHash(page) !== menu) failures.push('with the server stopped the menu looks different');
        await press(page, '{DOWN}');
        if (await screenHash(page) === menu) failures.push('with the server stopped the suite takes no keys');
        await server.start();
        await context.setOffline(true);
        try {
          await page.reload();
          await started(page);
          if (await screenHash(page) !== menu) failures.push('with the network off the menu looks different');
        } finally {
          await context.setOffline(false);
        }
      }));
    } catch (e) {
      failures.push(String(e.message || e).split('\n')[0]);
    } finally {
      await server.stop();
    }
    return failures;
  },

  // A new version on the server is used whole at the next visit, and kept in place of the old;
  // the server sends the usual Last-Modified and no Cache-Control, so the browser's own cache
  // counts its files as fresh for days.
  async update({ context, args, work }) {
    const siteB = makeSecondVersion(args, work);
    const namesA = siteNames(args.site), namesB = siteNames(siteB);
    const lastModified = new Date(Date.now() - 30 * 24 * 3600 * 1000).toUTCString();
    const server = await new Server({ mounts: { '/': args.site }, headers: { 'Last-Modified': lastModified } }).start();
    const failures = [];
    try {
      let keysA;
      failures.push(...await withPage(context, server, async (page) => {
        await page.goto(server.url());
        await started(page);
        keysA = (await kept(page)).keys;
      }));
      // The new version half copied: its module cut short, or its index.html there before its
      // program files. The kept version starts whole in its place, saying so, and stays kept.
      server.mounts['/'] = siteB;
      const wasmB = [...namesB].find((n) => n.endsWith('.wasm'));
      const programB = [...namesB].filter((n) => /^voltwise\.\w+\.(js|wasm|data)$/.test(n));
      const halfCopied = [
        { what: 'its module cut short', file: wasmB,
          answer: (name, file) => (name === `/${wasmB}` ? { body: fs.readFileSync(file).subarray(0, 4096) } : null) },
        { what: 'its program files not yet there', file: wasmB,
          answer: (name) => (programB.includes(name.slice(1)) ? { status: 404 } : null) },
      ];
      for (const half of halfCopied) {
        server.answer = half.answer;
        failures.push(...await withPage(context, server, async (page) => {
          await page.goto(server.url());
          await page.waitForURL(/[?&]kept=/, { timeout: kWaitMs });
          await started(page);
          const state = await page.evaluate(() => ({
            kept: window.voltwiseLoader.kept, status: document.getElementById('status').textContent,
            search: location.search,
          }));
          if (state.kept !== half.file) failures.push(`with ${half.what} the kept version started for "${state.kept}"`);
          if (!state.status.startsWith(`The server's copy of the suite is not whole (${half.file} did not load`))
            failures.push(`with ${half.what} the status line says "${state.status}"`);
          const mixed = (await loadedNames(page)).filter((n) => !namesA.has(n) && !programB.includes(n));
          const ran = await page.evaluate(() => Object.values(window.voltwiseLoader.files));
          const notKept = ran.filter((n) => !namesA.has(n));
          if (notKept.length || mixed.length) failures.push(`with ${half.what} the page ran ${[...notKept, ...mixed].join(', ')}`);
          await press(page, '{DOWN}');
          const keys = await page.evaluate(async () => {
            const registration = await navigator.serviceWorker.getRegistration();
            while (registration.installing) await new Promise((resolve) => setTimeout(resolve, 50));
            return caches.keys();
          });
          if (keys.length !== 1 || keys[0] !== keysA[0]) failures.push(`with ${half.what} the kept versions are ${keys}`);
        }));
      }
      await server.stop();
      failures.push(...await withPage(context, server, async (page) => {
        await page.goto(server.url());
        await started(page);
        const mixed = (await loadedNames(page)).filter((n) => !namesA.has(n));
        if (mixed.length) failures.push(`offline after a half-copied update the page ran ${mixed.join(', ')}`);
      }));
      await server.start();
      server.answer = () => null;

      failures.push(...await withPage(context, server, async (page) => {
        await page.goto(server.url());
        await started(page);
        const names = await loadedNames(page);
        const old = names.filter((n) => !namesB.has(n));
        if (old.length) failures.push(`the second visit loaded files that are not the new version's: ${old.join(', ')}`);
        for (const n of ['voltwise.js', 'voltwise.wasm', 'voltwise.data'])
          if (!namesB.has(await page.evaluate((f) => window.voltwiseLoader.files[f], n)))
            failures.push(`the second visit ran ${n} of another version`);
        const keysB = (await kept(page)).keys;
        if (keysB.length !== 1 || keysB[0] === keysA[0]) failures.push(`the kept versions are ${keysB} (before: ${keysA})`);
      }));
      // The new version is the one kept: offline, it starts.
      await server.stop();
      failures.push(...await withPage(context, server, async (page) => {
        await page.goto(server.url());
        await started(page);
        const stale = (await loadedNames(page)).filter((n) => !namesB.has(n));
        if (stale.length) failures.push(`offline, the page ran files of the old version: ${stale.join(', ')}`);
      }).catch((e) => [`offline after the update: ${String(e.message || e).split('\n')[0]}`]));
    } catch (e) {
      failures.push(String(e.message || e).split('\n')[0]);
    } finally {
      await server.stop();
    }
    return failures;
  },

  // Each way loading can fail says what is wrong; none shows the program's own abort text.
  async failures({ context, args }) {
    const names = [...siteNames(args.site)];
    const named = (re) => names.find((n) => re.test(n));
    const js = named(/^voltwise\.\w+\.js$/), wasm = named(/^voltwise\.\w+\.wasm$/), data = named(/^voltwise\.\w+\.data$/);
    const cases = [
      { what: 'the data file missing', answer: (n) => (n === `/${data}` ? { status: 404 } : null),
        says: `The file ${data} is missing on the server (404 Not Found)` },
      { what: 'the module missing', answer: (n) => (n === `/${wasm}` ? { status: 404 } : null),
        says: `The file ${wasm} is missing on the server (404 Not Found)` },
      { what: 'the module refused', answer: (n) => (n === `/${wasm}` ? { status: 403 } : null),
        says: `The server refuses to send the file ${wasm} (403 Forbidden)` },
      { what: 'the script sent as text', answer: (n) => (n === `/${js}` ? { type: 'text/plain', headers: { 'X-Content-Type-Options': 'nosniff' } } : null),
        says: `The server sends the file ${js} as text/plain, so the browser will not run it` },
      { what: 'the module cut short', answer: (n, f) => (n === `/${wasm}` ? { body: fs.readFileSync(f).subarray(0, 4096) } : null),
        says: `The file ${wasm} on the server is incomplete (4096 of ${fs.statSync(path.join(args.site, wasm)).size} bytes)` },
      { what: 'the script cut short', answer: (n, f) => (n === `/${js}` ? { body: fs.readFileSync(f).subarray(0, 20000) } : null),
        says: `The file ${js} on the server is incomplete (20000 of ${fs.statSync(path.join(args.site, js)).size} bytes)` },
      // Altered on the server, of the same size: refused by the script's integrity and the
      // module's SHA-256, with no kept version to start in their place.
      { what: 'a same-size altered script', answer: (n, f) => (n === `/${js}` ? { body: sameSizeAltered(f) } : null),
        says: `The file ${js} on the server is not the one this page was built for (its contents differ)` },
      { what: 'a same-size altered module', answer: (n, f) => (n === `/${wasm}` ? { body: sameSizeAltered(f) } : null),
        says: `The file ${wasm} on the server is not the one this page was built for (its contents differ)` },
      { what: 'the script missing', answer: (n) => (n === `/${js}` ? { status: 404 } : null),
        says: `The file ${js} is missing on the server (404 Not Found)` },
      { what: 'no WebAssembly', init: () => { delete window.WebAssembly; },
        says: 'This browser cannot run the suite: it has no WebAssembly.' },
      { what: 'a policy without WebAssembly', headers: { 'Content-Security-Policy': kStrictPolicy },
        says: "The site's Content-Security-Policy does not let the browser run WebAssembly: add 'wasm-unsafe-eval'" },
      { what: 'the page opened from disk', file: true,
        says: 'The suite cannot run from a file opened on disk: serve its folder with any web server, for example  python3 -m http.server -d . 8000  and open http://localhost:8000/' },
    ];
    const failures = [];
    // No loader at all: the page itself names it, within 10 s, with no script of its own.
    const loader = named(/^loader\.\w+\.js$/);
    const noLoader = await new Server({ mounts: { '/': args.site }, answer: (n) => (n === `/${loader}` ? { status: 404 } : null) }).start();
    try {
      await withPage(context, noLoader, async (page) => {
        await page.goto(noLoader.url());
        const text = await page.locator('#no-loader').textContent({ timeout: 1000 }).catch(() => '');
        const shown = await page.waitForFunction(() => getComputedStyle(document.getElementById('no-loader')).visibility === 'visible',
          null, { timeout: 10000, polling: 100 }).then(() => true).catch(() => false);
        if (!shown) failures.push('the loader missing: no sentence within 10 s');
        else if (!text.includes(`(${loader})`)) failures.push(`the loader missing: the sentence does not name ${loader}: "${text}"`);
      });
    } finally {
      await noLoader.stop();
    }
    for (const c of cases) {
      const server = await new Server({ mounts: { '/': args.site }, answer: c.answer, headers: c.headers }).start();
      try {
        await withPage(context, server, async (page) => {
          if (c.init) await page.addInitScript(c.init);
          await page.goto(c.file ? `file://${path.resolve(args.site)}/index.html` : server.url());
          const text = await page.waitForFunction(() => {
            const loader = window.voltwiseLoader;
            return loader && loader.failure && document.getElementById('status').textContent;
          }, null, { timeout: kWaitMs, polling: 50 }).then((h) => h.jsonValue()).catch(() => '');
          const progress = await page.evaluate(() => document.getElementById('progress').hidden);
          if (!text.startsWith(c.says)) failures.push(`${c.what}: the page says "${text}", not "${c.says}..."`);
          else if (!progress) failures.push(`${c.what}: the progress bar stays`);
          if (/Aborted\(/.test(text)) failures.push(`${c.what}: the page shows the program's abort text`);
        });
      } catch (e) {
        failures.push(`${c.what}: ${String(e.message || e).split('\n')[0]}`);
      } finally {
        await server.stop();
      }
    }
    return failures;
  },

  // Under the README's policy the suite runs with nothing refused; it also runs from a sub-folder
  // (its worker keeps that folder only).
  async policy({ context, args }) {
    const server = await new Server({
      mounts: { '/school/physics/voltwise/': args.site }, headers: { 'Content-Security-Policy': kSuitePolicy },
    }).start();
    const failures = [];
    try {
      failures.push(...await withPage(context, server, async (page) => {
        const refused = [];
        await page.exposeFunction('noteRefused', (what) => refused.push(what));
        await page.addInitScript(() => document.addEventListener('securitypolicyviolation',
          (e) => window.noteRefused(`${e.violatedDirective} ${e.blockedURI}`)));
        await page.goto(server.url('/school/physics/voltwise/'));
        await started(page);
        await press(page, kChooseZener);
        const { scope } = await kept(page);
        if (scope !== server.url('/school/physics/voltwise/')) failures.push(`the worker keeps ${scope}`);
        if (refused.length) failures.push(`the policy refuses ${refused.join('; ')}`);
        const outside = server.requests.filter((r) => !r.startsWith('/school/physics/voltwise/'));
        if (outside.length) failures.push(`the page asks for files outside its folder: ${outside.join(', ')}`);
      }));
    } catch (e) {
      failures.push(String(e.message || e).split('\n')[0]);
    } finally {
      await server.stop();
    }
    return failures;
  },

  // Two copies in two folders of one server keep their own hand-off files; two tabs of one copy
  // both save, and the last one saved is what the next visit finds.
  async storage({ context, args }) {
    const server = await new Server({ mounts: { '/a/': args.site, '/b/': args.site } }).start();
    const failures = [];
    const open = async (where) => {
      const page = await context.newPage();
      page.on('pageerror', (e) => failures.push(`page error in ${where}: ${e}`));
      await page.goto(server.url(where));
      await started(page);
      return page;
    };
    try {
      const b = await open('/b/');
      const fresh = await screenHash(b);
      const a = await open('/a/');
      await press(a, kChooseZener);
      const zener = await screenHash(a);
      await a.reload();
      await started(a);
      if (await screenHash(a) !== zener) failures.push('the copy in /a/ forgets its menu entry');
      await b.reload();
      await started(b);
      if (await screenHash(b) !== fresh) failures.push("the copy in /b/ opens with the copy in /a/'s menu entry");

      const second = await open('/a/');
      await press(second, kChooseSimpleDiode);
      const simple = await screenHash(second);
      await press(a, kChooseZener);
      await press(second, kChooseSimpleDiode);
      for (const page of [a, second]) {
        const error = await page.evaluate(() => window.Module.voltwise.status().storageError);
        if (error) failures.push(`a tab's storage failed: ${error}`);
      }
      const third = await open('/a/');
     
      if (await screenHash(third) !== simple) failures.push('the next visit does not find the last tab\'s menu entry');
      for (const page of [a, b, second, third]) await page.close();
    } catch (e) {
      failures.push(String(e.message || e).split('\n')[0]);
    } finally {
      await server.stop();
    }
    return failures;
  },

  // ?open=NAME opens a page as if chosen from the menu (M leads back to the menu); a name that
  // is no page's, and a bench setting that is not valid, each get one sentence naming what is allowed.
  async open({ context, args }) {
    const server = await new Server({ mounts: { '/': args.site } }).start();
    const failures = [];
    const screen = (page) => page.evaluate(() => document.getElementById('screen-text').textContent);
    const status = (page) => page.evaluate(() => document.getElementById('status').textContent);
    try {
      for (const name of ['zener', 'Zener%20Diode']) {
        failures.push(...await withPage(context, server, async (page) => {
          await page.goto(server.url(`/?open=${name}`));
          await started(page);
          if (!(await screen(page)).includes('ZENER DIODE')) failures.push(`?open=${name}: no zener page`);
          await press(page, 'M');
          if (!(await screen(page)).includes('KMT VOLTWISE 2000 PROGRAMS')) failures.push(`?open=${name}: M does not lead to the menu`);
        }));
      }
      failures.push(...await withPage(context, server, async (page) => {
        await page.goto(server.url('/?open=nothing'));
        await started(page);
        const said = await status(page);
        if (!said.includes('"nothing"') || !said.includes('zener-diode')) failures.push(`?open=nothing says "${said}"`);
        if (!(await screen(page)).includes('KMT VOLTWISE 2000 PROGRAMS')) failures.push('?open=nothing: no menu');
      }));
      failures.push(...await withPage(context, server, async (page) => {
        await page.goto(server.url('/?sim=in0=sqare:5'));
        await page.waitForFunction(() => document.getElementById('status').textContent.includes('?sim='), null, { timeout: kWaitMs });
        const said = await status(page);
        if (!said.includes('square:HZ')) failures.push(`?sim=in0=sqare:5 says "${said}"`);
      }));
    } catch (e) {
      failures.push(String(e.message || e).split('\n')[0]);
    } finally {
      await server.stop();
    }
    return failures;
  },

  // Inside another page's frame the suite leaves the keyboard to that page until it is clicked.
  async frame({ context, args }) {
    const host = '<!doctype html><title>Course</title><input id="answer" autofocus>' +
      '<iframe id="suite" src="/voltwise/" width="700" height="420"></iframe>';
    const server = await new Server({ mounts: { '/voltwise/': args.site }, pages: { '/course.html': host } }).start();
    const failures = [];
    try {
      failures.push(...await withPage(context, server, async (page) => {
        await page.goto(server.url('/course.html'));
        const frame = page.frame({ url: /\/voltwise\/$/ });
        await started(frame);
        const menu = await screenHash(frame);
        await page.keyboard.type('ab');
        const answer = await page.evaluate(() => document.getElementById('answer').value);
        if (answer !== 'ab') failures.push(`the host page's field got "${answer}", not "ab"`);
        if (await screenHash(frame) !== menu) failures.push('the suite took keys meant for the host page');
        await page.locator('#suite').click();
        await press(page, '{DOWN}', frame);
        if (await screenHash(frame) === menu) failures.push('after a click the suite takes no keys');
      }));
    } catch (e) {
      failures.push(String(e.message || e).split('\n')[0]);
    } finally {
      await server.stop();
    }
    return failures;
  },

  // Chrome finds the site installable, and the figures: download size and time to the menu.
  async install({ context, args }) {
    const server = await new Server({ mounts: { '/': args.site } }).start();
    const failures = [];
    try {
      failures.push(...await withPage(context, server, async (page) => {
        await page.goto(server.url());
        await started(page);
        await kept(page);
        const cdp = await context.newCDPSession(page);
        const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
        for (const e of installabilityErrors)
          failures.push(`not installable: ${e.errorId} ${e.errorArguments.map((a) => `${a.name}=${a.value}`).join(' ')}`);
        const manifest = await cdp.send('Page.getAppManifest');
        for (const e of manifest.errors || []) failures.push(`manifest: ${e.message}`);
        const figures = await page.evaluate(() => ({ ms: window.voltwiseLoader.loadMs, bytes: window.voltwiseLoader.bytes }));
        console.log(`     first visit: ${(figures.bytes / 1024).toFixed(0)} KB of program files, menu after ${figures.ms.toFixed(0)} ms`);
        await page.reload();
        await started(page);
        const again = await page.evaluate(() => window.voltwiseLoader.loadMs);
        console.log(`     next visit (kept copy): menu after ${again.toFixed(0)} ms`);
      }));
    } catch (e) {
      failures.push(String(e.message || e).split('\n')[0]);
    } finally {
      await server.stop();
    }
    return failures;
  },
};

const args = options({ required: ['site', 'program', 'static', 'worker', 'stamp'], optional: { cmake: 'cmake' } });
const work = workFolder(args, 'voltwise-app');
for (const [name, run] of Object.entries(tests)) {
  test(name, async () => {
    // A persistent profile for each test, as a student's browser keeps one.
    const context = await launchProfile(args);
    try {
      noFailures(await run({ context, args, work }));
    } finally {
      await context.close();
    }
  });
}
