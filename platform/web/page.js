// The page side of the browser backend (bundled into voltwise.js ahead of the program): draws the
// framebuffer on the canvas, queues the keys the pages use, keeps the suite's folder in the
// browser's storage and scales the screen to the window.
Module.voltwise = (function () {
  'use strict';
  const kWidth = 640, kHeight = 350;
  // The 16-colour palette as displayed; entry 0 takes the background colour.
  const kPalette = [
    0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
    0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff,
  ];
  // Extended keys: the code after character 0.
  const kExtended = {
    ArrowUp: 'H', ArrowDown: 'P', ArrowLeft: 'K', ArrowRight: 'M',
    Home: 'G', End: 'O', PageUp: 'I', PageDown: 'Q',
  };
  const kKeyQueueLimit = 64;

  const state = {
    canvas: null, context: null, image: null,
    pixels: 0, background: 1,
    keys: [], wake: null, idlePolls: 0, emptyPolls: 0,
    syncing: false, syncAgain: false, saves: 0, storageError: '',
  };

  function keyCode(e) {
    // Shortcuts with Ctrl, Alt or Meta stay the browser's; AltGr (reported as Ctrl+Alt on some
    // systems) types characters on many layouts and counts as none.
    const altGraph = e.getModifierState && e.getModifierState('AltGraph');
    if ((e.ctrlKey || e.altKey || e.metaKey) && !altGraph) return 0;
    if (Object.prototype.hasOwnProperty.call(kExtended, e.key)) return 256 + kExtended[e.key].charCodeAt(0);
    if (e.key === 'Enter') return 13;
    if (e.key === 'Escape') return 27;
    if (e.key.length === 1) {
      const c = e.key.charCodeAt(0);
      if (c >= 32 && c < 127) return c;
    }
    return 0;
  }

  function onKeyDown(e) {
    const code = keyCode(e);
    if (code === 0) return;
    e.preventDefault();
    if (state.keys.length < kKeyQueueLimit) state.keys.push(code);
    if (state.wake) state.wake();
  }

  function fit() {
    if (!state.canvas) return;
    // An integer vertical scale in device pixels where one fits, the width matching the 4:3
    // shape; smaller windows get the largest 4:3 picture that fits.
    const dpr = window.devicePixelRatio || 1;
    const availW = window.innerWidth * dpr, availH = window.innerHeight * dpr;
    const k = Math.floor(Math.min(availH, availW * 3 / 4) / kHeight);
    const h = k >= 1 ? k * kHeight : Math.min(availH, availW * 3 / 4);
    state.canvas.style.height = (h / dpr) + 'px';
    state.canvas.style.width = (Math.round(h * 4 / 3) / dpr) + 'px';
  }

  function attach() {
    state.canvas = document.getElementById('screen');
    state.canvas.width = kWidth;
    state.canvas.height = kHeight;
    state.context = state.canvas.getContext('2d', { alpha: false });
    state.image = state.context.createImageData(kWidth, kHeight);
    window.addEventListener('keydown', onKeyDown);
    window.addEventListener('resize', fit);
    state.canvas.addEventListener('pointerdown', () => state.canvas.focus());
    fit();
    // In a frame of another page the keyboard stays with that page until the suite is clicked.
    if (window.self === window.top) state.canvas.focus();
  }
  if (typeof document !== 'undefined') {
    if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', attach);
    else attach();
  }

  return {
    present(pixels, background) {
      state.pixels = pixels;
      state.background = background;
      if (!state.image) return;
      const rgba = state.image.data;
      const src = HEAPU8.subarray(pixels, pixels + kWidth * kHeight);
      for (let i = 0, o = 0; i < src.length; ++i, o += 4) {
        const c = kPalette[src[i] === 0 ? (background & 15) : (src[i] & 15)];
        rgba[o] = c >> 16;
        rgba[o + 1] = (c >> 8) & 255;
        rgba[o + 2] = c & 255;
        rgba[o + 3] = 255;
      }
      state.context.putImageData(state.image, 0, 0);
    },
    keyWaiting() { return state.keys.length > 0; },
    // The next key, 0 for none; counts the polls that found none since the last key.
    takeKey() {
      if (state.keys.length === 0) {
        ++state.emptyPolls;
        return 0;
      }
      state.idlePolls = 0;
      state.emptyPolls = 0;
      return state.keys.shift();
    },
    noteIdle() { ++state.idlePolls; },
    waitKey(ms) {
      if (state.keys.length > 0) return Promise.resolve();
      return new Promise((resolve) => {
        const done = () => { clearTimeout(timer); state.wake = null; resolve(); };
        const timer = setTimeout(done, ms);
        state.wake = done;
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
      el.textContent = text;
      el.hidden = text === '';
    },
    // For tests and tools: the screen's colour indices as last shown, and where the run stands.
    indices() {
      return state.pixels ? HEAPU8.slice(state.pixels, state.pixels + kWidth * kHeight) : null;
    },
    background() { return state.background; },
    status() {
      return {
        keysPending: state.keys.length, idlePolls: state.idlePolls, emptyPolls: state.emptyPolls,
        saving: state.syncing || state.syncAgain,
        saves: state.saves, storageError: state.storageError,
      };
    },
  };
})();
