// Starts the suite in the page: checks that the browser can run it, fetches the program's files
// with a progress bar, checks each against the SHA-256 the build gave it, hands them to the program
// and puts every failure into one sentence on the status line. The build writes into kBuild the
// names it gave the program's files (named by their contents), their sizes and SHA-256; without it
// (a page served straight from the build) the plain names are used and nothing is checked. When
// the server's files do not load or do not check out (a server half way through an update, a file
// altered on it) and the service worker keeps a whole version of the site, that version starts
// instead (index.html?kept=FILE), saying so. Once the suite runs, the service worker is
// registered to keep the site for offline use.
(function () {
  'use strict';
  const kBuild = /*@VOLTWISE_BUILD@*/ null;
  // Run from the site folder itself (the folder holding index.html).
  const kServeCommand = 'python3 -m http.server -d . 8000';

  // The loader came: the sentence that says it did not goes before it can show.
  const missing = document.getElementById('no-loader');
  if (missing) missing.remove();

  // For tests and tools: what was loaded, how long it took, and why it failed.
  // kept: the file whose failure started the kept version; note: what the status line says then.
  const info = { files: {}, failure: '', started: false, loadMs: 0, bytes: 0, worker: '', kept: '', note: '' };
  window.voltwiseLoader = info;

  const served = (name) => (kBuild && kBuild.files[name] ? kBuild.files[name].name : name);
  const expectedSize = (name) => (kBuild && kBuild.files[name] ? kBuild.files[name].size : 0);
  const expectedSha256 = (name) => (kBuild && kBuild.files[name] ? kBuild.files[name].sha256 : '');
  // This page is the kept version, started because the server's file of this name failed.
  const keptFor = new URLSearchParams(location.search).get('kept');

  // A failure of loading; one naming a server's file (missing, refused, cut short, altered,
  // unreachable) lets the kept version start in its place.
  class LoadError extends Error {
    constructor(message, file = '') {
      super(message);
      this.file = file;
    }
  }

  const hex = (buffer) => Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, '0')).join('');
  // Only a secure context (https, localhost) has the digest; elsewhere sizes alone are checked.
  const canDigest = () => !!(window.crypto && crypto.subtle && crypto.subtle.digest);
  async function checksOut(name, bytes) {
    const want = expectedSha256(name);
    if (!want || !canDigest()) return true;
    return hex(await crypto.subtle.digest('SHA-256', bytes)) === want;
  }
  const altered = (url) => new LoadError(`The file ${url} on the server is not the one this page was built ` +
    'for (its contents differ): copy the whole site folder to the server again.', url);

  function show(text) {
    const bar = document.getElementById('progress');
    if (bar) bar.hidden = true;
    const line = document.getElementById('status');
    if (line) {
      line.hidden = false;
      line.textContent = text;
    }
  }

  // The first failure is the cause; what follows from it is not shown.
  function fail(text) {
    if (info.failure) return;
    info.failure = text;
    show(text);
    // A fixed site on the server is still found at the next visit.
    registerWorker();
  }

  // Whether the service worker that controls this page keeps a whole version of the site.
  async function keptVersion() {
    if (keptFor !== null || !kBuild || !('serviceWorker' in navigator) || !navigator.serviceWorker.controller)
      return '';
    try {
      const registration = await navigator.serviceWorker.getRegistration();
      if (!registration) return '';
      const keys = (await caches.keys()).filter((k) => k.startsWith(`voltwise ${registration.scope} `));
      return keys.length ? registration.scope : '';
    } catch (e) {
      return '';
    }
  }

  // A server file failed: the kept version starts, or the sentence is shown. A failure that is
  // not a file's (a policy that refuses WebAssembly, say) would fail the kept version too.
  let fallingBack = false;
  async function failFromServer(e) {
    if (info.failure || fallingBack) return;
    fallingBack = true;
    const scope = e.file ? await keptVersion() : '';
    if (!scope) {
      fallingBack = false;
      fail(e.message);
      return;
    }
    info.kept = 'starting';
    const page = new URL('index.html', scope);
    page.searchParams.set('kept', e.file || 'a file');
    location.replace(page.href);
  }

  function failWith(e) {
    if (e instanceof LoadError) failFromServer(e);
    else {
      console.error('Voltwise:', e);
      fail('The suite could not start because of an error inside it: ' + String(e && e.message || e) +
        '. Load the page again.');
    }
  }

  // Refusals by the site's Content-Security-Policy, by the address they concern.
  const refusals = [];
  document.addEventListener('securitypolicyviolation', (e) => refusals.push(e));
  const refused = (url) => refusals.some((e) => e.blockedURI && new URL(url, location.href).href === e.blockedURI);

  function httpProblem(name, response) {
    const code = `${response.status} ${response.statusText}`.trim();
    if (response.status === 404 || response.status === 410)
      return `The file ${name} is missing on the server (${code}): load the page again, or copy the whole site folder to the server again.`;
    if (response.status === 401 || response.status === 403)
      return `The server refuses to send the file ${name} (${code}): let the web server read every file of the site folder.`;
    return `The server could not send the file ${name} (${code}).`;
  }

  function unreachable(name) {
    if (refused(name))
      return `The site's Content-Security-Policy refuses the file ${name}: allow the site's own files (default-src 'self').`;
    return `The file ${name} could not be fetched: the server cannot be reached. Check the connection and load the page again.`;
  }

  // The progress bar counts the bytes of the program's files.
  const loaded = {};
  function count(name, bytes) {
    loaded[name] = bytes;
    const bar = document.getElementById('progress');
    if (!bar) return;
    let total = 0, got = 0;
    for (const file of ['voltwise.js', 'voltwise.wasm', 'voltwise.data']) {
      total += expectedSize(file) || loaded[file] || 0;
      got += loaded[file] || 0;
    }
    if (total > 0) bar.value = Math.min(1, got / total);
  }

  // A file of the wrong size (cut short while the site was being copied, and perhaps kept so by
  // the browser's cache) is asked of the server once more.
  // A file whose contents are not the build's (altered on the server, or a stale copy in the
  // browser's cache under that name) is asked of the server once more, then refused.
  async function fetchFile(name) {
    const want = expectedSize(name);
    const whole = (bytes) => !want || bytes.length === want;
    const bytes = await fetchOnce(name, 'default');
    if (whole(bytes) && await checksOut(name, bytes)) return bytes;
    const again = await fetchOnce(name, 'reload');
    if (!whole(again))
      throw new LoadError(`The file ${served(name)} on the server is incomplete (${again.length} of ${want} bytes): ` +
        'copy the whole site folder to the server again.', served(name));
    if (!await checksOut(name, again)) throw altered(served(name));
    return again;
  }

  async function fetchOnce(name, cache) {
    const url = served(name);
    let response;
    try {
      response = await fetch(url, { cache });
    } catch (e) {
      throw new LoadError(unreachable(url), url);
    }
    if (!response.ok) throw new LoadError(httpProblem(url, response), url);
    try {
      const chunks = [];
      let size = 0;
      if (response.body && response.body.getReader) {
        const reader = response.body.getReader();
        for (;;) {
          const { done, value } = await reader.read();
          if (done) break;
          chunks.push(value);
          size += value.length;
          count(name, size);
        }
      } else {
        chunks.push(new Uint8Array(await response.arrayBuffer()));
        size = chunks[0].length;
        count(name, size);
      }
      const bytes = new Uint8Array(size);
      let at = 0;
      for (const chunk of chunks) {
        bytes.set(chunk, at);
        at += chunk.length;
      }
      info.files[name] = url;
      return bytes;
    } catch (e) {
      throw new LoadError(unreachable(url), url);
    }
  }

  // Why a script did not run: asks the server again to tell a missing file from a refused one.
  async function scriptProblem(url) {
    if (refused(url))
      return `The site's Content-Security-Policy refuses the script ${url}: allow the site's own scripts (script-src 'self').`;
    let response;
    try {
      response = await fetch(url, { cache: 'no-store' });
    } catch (e) {
      return unreachable(url);
    }
    if (!response.ok) return httpProblem(url, response);
    const type = (response.headers.get('Content-Type') || '').split(';')[0].trim();
    if (!/^(text|application)\/(javascript|ecmascript|x-javascript)$/i.test(type))
      return `The server sends the file ${url} as ${type || 'a file of no type'}, so the browser will not run it: ` +
        'the server must send .js files as text/javascript.';
    // The script's integrity: the browser refuses a script whose contents are not the build's.
    let body;
    try {
      body = await response.arrayBuffer();
    } catch (e) {
      return unreachable(url);
    }
    const want = expectedSize('voltwise.js');
    if (want && body.byteLength !== want)
      return `The file ${url} on the server is incomplete (${body.byteLength} of ${want} bytes): ` +
        'copy the whole site folder to the server again.';
    if (!await checksOut('voltwise.js', body)) return altered(url).message;
    return `The browser could not run the file ${url}.`;
  }

  // A script that breaks while it runs (cut short) leaves its error here before the suite starts.
  window.addEventListener('error', (e) => {
    const url = served('voltwise.js');
    if (!info.started && e.filename && new URL(e.filename).pathname.endsWith('/' + url))
      failFromServer(new LoadError(`The file ${url} is damaged or cut short (${e.message}): ` +
        'copy the whole site folder to the server again.', url));
  });

  function loadScript(name) {
    const url = served(name);
    return new Promise((resolve, reject) => {
      const script = document.createElement('script');
      const digest = expectedSha256(name);
      if (digest) script.integrity = 'sha256-' + btoa(String.fromCharCode(...digest.match(/../g).map((h) => parseInt(h, 16))));
      script.src = url;
      script.onload = () => {
        info.files[name] = url;
        count(name, expectedSize(name));
        resolve();
      };
      script.onerror = () => scriptProblem(url).then((text) => reject(new LoadError(text, url)));
      document.head.appendChild(script);
    });
  }

  function wasmProblem(e) {
    if (e instanceof LoadError) return e;
    const text = String(e && e.message || e);
    if (/Content Security Policy|unsafe-eval/i.test(text))
      return new LoadError("The site's Content-Security-Policy does not let the browser run WebAssembly: " +
        "add 'wasm-unsafe-eval' to its script-src (script-src 'self' 'wasm-unsafe-eval').");
    if (e instanceof WebAssembly.CompileError)
      return new LoadError(`The file ${served('voltwise.wasm')} is damaged or cut short: ` +
        `copy the whole site folder to the server again (${text}).`, served('voltwise.wasm'));
    return new LoadError(`The browser could not start the program ${served('voltwise.wasm')}: ${text}.`);
  }

  // Registers the service worker, and asks the server for a new version at every visit: a new
  // one is kept in place of the old while this visit runs on, and used at the next.
  function registerWorker() {
    if (info.worker) return;
    if (!kBuild || !('serviceWorker' in navigator) || location.protocol === 'file:') {
      info.worker = 'none';
      return;
    }
    info.worker = 'checking';
    navigator.serviceWorker.register('sw.js')
      .then((registration) => registration.update())
      .then(() => { info.worker = 'checked'; })
      .catch((e) => {
        info.worker = 'unchecked';
        console.warn('Voltwise: the site is not kept for offline use, or its new version not yet:', e);
      });
  }

  async function start() {
    const begin = performance.now();
    if (location.protocol === 'file:') {
      fail('The suite cannot run from a file opened on disk: serve its folder with any web server, ' +
        `for example  ${kServeCommand}  and open http://localhost:8000/`);
      return;
    }
    if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
      fail('This browser cannot run the suite: it has no WebAssembly. ' +
        'Open the page in a current Chrome, Edge, Firefox or Safari, with WebAssembly allowed.');
      return;
    }
    const wasm = fetchFile('voltwise.wasm');
    const data = fetchFile('voltwise.data');
    wasm.catch(failWith);
    data.catch(failWith);

    const Module = window.Module = Object.assign(window.Module || {}, {
      print: (text) => console.log(text),
      printErr: (text) => console.warn(text),
      locateFile: (path) => served(path),
      instantiateWasm(imports, receive) {
        // What the program does once it has its module is its own: only the module's loading and
        // compiling are reported here.
        wasm.then((bytes) => WebAssembly.instantiate(bytes, imports))
          .then((result) => receive(result.instance, result.module), (e) => failWith(wasmProblem(e)));
        return {};
      },
      onRuntimeInitialized() {
        info.started = true;
        info.loadMs = performance.now() - begin;
        info.bytes = ['voltwise.js', 'voltwise.wasm', 'voltwise.data']
          .reduce((sum, file) => sum + (expectedSize(file) || loaded[file] || 0), 0);
        const bar = document.getElementById('progress');
        if (bar) bar.hidden = true;
        if (keptFor !== null) {
          info.kept = keptFor;
          info.note = `The server's copy of the suite is not whole (${keptFor} did not load or does not check out): ` +
            'this is the copy kept on this computer. Copy the whole site folder to the server again.';
          show(info.note);
        }
        registerWorker();
      },
      // The program's own stops: the reason goes to the console, a sentence to the page.
      onAbort(what) {
        console.error('Voltwise stopped:', what);
        fail('The suite stopped because of an error inside it. Load the page again to start it again.');
      },
    });
    let dataBytes;
    try {
      dataBytes = await data;
    } catch (e) {
      return;
    }
    Module.getPreloadedPackage = () => dataBytes.buffer;
    try {
      await loadScript('voltwise.js');
    } catch (e) {
      failWith(e);
    }
  }

  start();
})();
