// The page side of the browser backend (bundled into voltwise.js ahead of the program): shows the
// framebuffer (display.js), queues the keys the pages use (from the keyboard, and from keybar.js:
// on-screen keys, clicks and taps on the menus) and keeps the suite's folder in the browser's
// storage.
Module.voltwise = (function () {
  'use strict';
  // The picture's size, and the numbers of the keys the suite takes (web_constants.js, made from
  // the C++ and its key table): the named keys (among them the host's, and F12, the picture, the
  // browser backend's own), and a printable character as its own code.
  const { width: kWidth, height: kHeight } = Module.voltwisePicture;
  const kKeys = Module.voltwiseKeys;
  const kKeyQueueLimit = 64;
  // takeKey's code for "a board was connected" (web_serial.js): the program leaves its page.
  const kBoardChosen = -1;

  const state = {
    canvas: null, display: null,
    pixels: 0, background: 1,
    keys: [], wake: null, sleeping: false, idlePolls: 0, emptyPolls: 0, board: false, pauses: 0, paused: false,
    syncing: false, syncAgain: false, saves: 0, storageError: '',
  };

  function keyCode(e) {
    // Shortcuts with Ctrl, Alt or Meta stay the browser's; AltGr (reported as Ctrl+Alt on some
    // systems) types characters on many layouts and counts as none.
    const altGraph = e.getModifierState && e.getModifierState('AltGraph');
    if ((e.ctrlKey || e.altKey || e.metaKey) && !altGraph) return 0;
    if (Object.prototype.hasOwnProperty.call(kKeys.byKey, e.key)) return kKeys.byKey[e.key];
    if (e.key.length === 1) {
      const c = e.key.charCodeAt(0);
      if (c >= 32 && c < 127) return c;
    }
    return 0;
  }

  function pushKey(code) {
    if (state.keys.length < kKeyQueueLimit) state.keys.push(code);
    if (Module.voltwiseText) Module.voltwiseText.keyPressed();
    if (state.wake) state.wake();
  }

  // The suite's own keys (never a page's), from the keyboard and the key bar alike.
  function hostKey(name) {
    if (name !== 'pause') return;
    ++state.pauses;
    if (state.wake) state.wake();
  }

  // A control of the page's own (a key-bar button, a link) answers Enter and Space itself, as
  // any button does.
  function ownsKey(e) {
    const t = e.target;
    return (e.key === 'Enter' || e.key === ' ') && t instanceof Element && t !== state.canvas &&
      t.matches('button, a[href], input, select, textarea, [role="button"]');
  }

  function onKeyDown(e) {
    if (ownsKey(e)) return;
    const code = keyCode(e);
    if (code === 0) return;
    if (kKeys.pause.includes(code)) {
      e.preventDefault();
      if (!e.repeat) hostKey('pause');
      return;
    }
    e.preventDefault();
    Module.voltwiseKeybar.keyboardKey();
    pushKey(code);
  }

  function fit() {
    if (state.display) state.display.place(Module.voltwiseKeybar.freeArea());
  }

  function attach() {
    state.canvas = document.getElementById('screen');
    state.display = Module.voltwiseDisplay.create(state.canvas);
    Module.voltwiseKeybar.attach(state.canvas, pushKey, fit);
    window.addEventListener('keydown', onKeyDown);
    window.addEventListener('resize', fit);
    // A tab shown again gives a sleeping page a look.
    document.addEventListener('visibilitychange', () => {
      if (!document.hidden && state.wake) state.wake();
    });
    // "Connect a board" and the status line come and go: the picture makes room again. The
    // screen's text (screen_text.js) changes with the picture and takes no room: placing the
    // picture asks for the page's layout, which it would otherwise have worked out again at
    // each change of a moving reading.
    new MutationObserver((records) => {
      if (records.some((r) => !Module.voltwiseText.holds(r.target))) fit();
    }).observe(document.body, { childList: true, subtree: true, attributes: true, attributeFilter: ['hidden'] });
    if (window.visualViewport) window.visualViewport.addEventListener('resize', fit);
    state.canvas.addEventListener('pointerdown', () => state.canvas.focus());
    fit();
    // In a frame of another page the keyboard stays with that page until the suite is clicked.
    if (window.self === window.top) state.canvas.focus();
  }
  // voltwise-YYYYMMDD-HHMMSS as the window names its files; a second file in the same second
  // gets -2, -3 and so on, so none replaces another.
  function stamp() {
    const d = new Date(), two = (n) => String(n).padStart(2, '0');
    const text = `${d.getFullYear()}${two(d.getMonth() + 1)}${two(d.getDate())}-` +
      `${two(d.getHours())}${two(d.getMinutes())}${two(d.getSeconds())}`;
    state.stampCount = state.lastStamp === text ? state.stampCount + 1 : 1;
    state.lastStamp = text;
    return state.stampCount > 1 ? `${text}-${state.stampCount}` : text;
  }

  function download(blob, name) {
    const a = document.createElement('a');
    a.href = URL.createObjectURL(blob);
    a.download = name;
    a.hidden = true;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 60000);
  }

  if (typeof document !== 'undefined') {
    if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', attach);
    else attach();
  }

  return {
    // The picture: its colour indices, background and the program's scaled copy for a 2D canvas
    // (canvas_picture.h).
    present(pixels, background, picture) {
      state.pixels = pixels;
      state.background = background;
      if (state.display) state.display.present(HEAPU8.subarray(pixels, pixels + kWidth * kHeight), background, picture);
    },
    // The window's title as the program makes it (page_title.h): the page's name, paused.
    showTitle(text) { document.title = text; },
    // The page now showing: its name and keys, as JSON from the program (web_backend.cpp).
    showPage(json) {
      const page = JSON.parse(json);
      state.page = page;
      Module.voltwiseKeybar.setKeys(page.keys);
      if (Module.voltwiseText) Module.voltwiseText.pageShown(page.title);
    },
    // The link of the page now showing (?open=NAME, and the bench settings in force), for a
    // lesson: to the clipboard, and said; where the clipboard is closed, the status line shows it.
    copyLink() {
      const here = new URLSearchParams(location.search);
      let link = `${location.origin}${location.pathname}`;
      if (state.page && state.page.name) {
        link += `?open=${encodeURIComponent(state.page.name)}`;
        if (here.has('sim')) link += `&sim=${encodeURIComponent(here.get('sim'))}`;
      }
      const said = () => Module.voltwiseText.say(`Link copied: ${link}`);
      const shown = () => Module.voltwise.showStatus(`The link of this page: ${link}`);
      if (navigator.clipboard && navigator.clipboard.writeText) navigator.clipboard.writeText(link).then(said, shown);
      else shown();
      return link;
    },
    // F8: what the page measured, as a download named as the window names its file.
    saveData(name, csv) {
      if (!csv) {
        Module.voltwiseText.say('This page measures nothing to save.');
        return;
      }
      download(new Blob([csv], { type: 'text/csv;charset=utf-8' }), `voltwise-${name}-${stamp()}.csv`);
    },
    // F12: the picture as the window's F12 saves it, 1280 x 960, from the program's scaling.
    savePicture(pixels, width, height) {
      const canvas = document.createElement('canvas');
      canvas.width = width;
      canvas.height = height;
      const image = new ImageData(new Uint8ClampedArray(HEAPU8.slice(pixels, pixels + width * height * 4).buffer),
        width, height);
      canvas.getContext('2d').putImageData(image, 0, 0);
      canvas.toBlob((blob) => { if (blob) download(blob, `voltwise-${stamp()}.png`); }, 'image/png');
    },
    // A file's name as the window gives it (voltwise-YYYYMMDD-HHMMSS and the extension), and
    // the file as a download (recording.js).
    fileName(extension) { return `voltwise-${stamp()}${extension}`; },
    download,
    // The entries of the list waiting for keys; pointer keys of an earlier list are dropped.
    setEntries(json, pointer) {
      Module.voltwiseKeybar.setEntries(JSON.parse(json), pointer);
      state.keys = state.keys.filter((code) => !Module.voltwiseKeybar.isPointerCode(code));
    },
    keyWaiting() { return state.keys.length > 0 || state.board; },
    boardChosen() {
      state.board = true;
      if (state.wake) state.wake();
    },
    // The next key, 0 for none; counts the polls that found none since the last key.
    takeKey() {
      if (state.board) {
        state.board = false;
        return kBoardChosen;
      }
      if (state.keys.length === 0) {
        ++state.emptyPolls;
        return 0;
      }
      state.idlePolls = 0;
      state.emptyPolls = 0;
      return state.keys.shift();
    },
    noteIdle() { ++state.idlePolls; },
    hostKey,
    // Presses of Pause (or F9) since the last call: each one holds the page or lets it go on.
    takePauses() {
      const n = state.pauses;
      state.pauses = 0;
      return n;
    },
    // The page is held: the title, the key bar and the screen text say so.
    showPaused(on) {
      const paused = Boolean(on);  // the program's bool comes as 1 or 0
      state.paused = paused;
      Module.voltwiseKeybar.showPaused(paused);
      const live = document.getElementById('screen-changes');
      if (live) live.textContent = paused ? 'paused' : 'going on';
    },
    paused() { return state.paused; },
    // Resolves when a key, a tap, a pause, a board or the tab shown again comes, or after ms
    // (never, for a negative ms): a page that waits sleeps with no wake-ups in between.
    waitKey(ms) {
      if (state.keys.length > 0 || state.board || state.pauses > 0) return Promise.resolve();
      return new Promise((resolve) => {
        const done = () => { clearTimeout(timer); state.wake = null; state.sleeping = false; resolve(); };
        // Whole milliseconds, rounded up: a timer the browser rounds down would end the wait
        // early and the program would wait again for the rest.
        const timer = ms >= 0 ? setTimeout(done, Math.ceil(ms)) : 0;
        state.wake = done;
        state.sleeping = ms < 0 || ms >= 1000;  // nothing due soon (a recording's end may be)
      });
    },
    // The browser database that keeps the folder dir: one for each folder of the site, so copies
    // of the suite in different folders of one server keep their own hand-off files.
    storageName(dir) {
      const path = location.pathname;
      return `voltwise ${path.slice(0, path.lastIndexOf('/') + 1)} ${dir}`;
    },
    // Without browser storage (none, blocked, or a private window) the suite runs on with its
    // folder in memory only.
    openStorage(dir) {
      FS.mkdir(dir);
      const name = Module.voltwise.storageName(dir);
      const getDB = IDBFS.getDB;
      IDBFS.getDB = (mountpoint, callback) => getDB(mountpoint === dir ? name : mountpoint, callback);
      const unavailable = (why) => {
        state.storageError = String(why);
        console.warn('Voltwise: no browser storage; the hand-off file lasts until the page is closed:', why);
      };
      if (typeof indexedDB === 'undefined' || !indexedDB) {
        unavailable('no IndexedDB');
        return Promise.resolve();
      }
      try {
        FS.mount(IDBFS, {}, dir);
      } catch (e) {
        unavailable(e);
        return Promise.resolve();
      }
      return new Promise((resolve) => FS.syncfs(true, (err) => {
        if (err) {
          unavailable(err);
          FS.unmount(dir);
        }
        resolve();
      }));
    },
    // Saves the suite folder to the browser's storage; a request during a save runs after it.
    keepFiles() {
      if (state.syncing) { state.syncAgain = true; return; }
      state.syncing = true;
      FS.syncfs(false, (err) => {
        if (err) state.storageError = String(err);
        state.syncing = false;
        ++state.saves;
        if (state.syncAgain) { state.syncAgain = false; Module.voltwise.keepFiles(); }
      });
    },
    showStatus(text) {
      const el = document.getElementById('status');
      if (!el) return;
      // With nothing of its own to say the line keeps the loader's standing note (the kept
      // version started in place of the server's).
      text = text || (window.voltwiseLoader && window.voltwiseLoader.note) || '';
      el.textContent = text;
      el.hidden = text === '';
      fit();
    },
    // For tests and tools: the screen's colour indices as last shown, and where the run stands.
    indices() {
      return state.pixels ? HEAPU8.slice(state.pixels, state.pixels + kWidth * kHeight) : null;
    },
    background() { return state.background; },
    // The picture as drawn on the canvas: { width, height, rgba }.
    canvasPixels() { return state.display ? state.display.read() : null; },
    // What presenting has cost: frames offered and drawn, milliseconds in all, and how it draws.
    presentCost() {
      const d = state.display;
      return d ? { frames: d.cost.frames, drawn: d.cost.drawn, ms: d.cost.ms, kind: d.kind } : null;
    },
    status() {
      return {
        keysPending: state.keys.length, idlePolls: state.idlePolls, emptyPolls: state.emptyPolls,
        // The program sleeps until an event, with nothing due soon: what it drew is shown (and
        // its text given), and it polls no more.
        waiting: state.sleeping,
        saving: state.syncing || state.syncAgain,
        saves: state.saves, storageError: state.storageError,
      };
    },
  };
})();
