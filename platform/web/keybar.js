// Touch and the mouse in the browser (bundled into voltwise.js ahead of the program).
//  - The key bar: on a touch device (a coarse pointer, or any touch points), or when the user
//    turns it on with the corner button (or ?keys=1 in the address), a bar of on-screen keys
//    below the picture (portrait) or beside it (landscape) offers the keys of the current screen,
//    as the page declared them: each shows its word with the key small beside it, keys with the
//    same word and meaning (M and Escape) are one button, and the host's own keys follow (help,
//    read the page, save its data, save the picture, record: Stop while a recording runs). Buttons are at least 44 CSS pixels, have
//    their word as their name for screen readers, work from the keyboard like any button (Tab,
//    Enter, Space), and repeat while held where the page steps a value. Nothing the bar shows
//    lies over the picture, the status line or another button.
//  - Clicks, taps and the wheel on a menu's entries become pointer keys; a second click or tap
//    that comes right after the list it began on went away is dropped, so a double click or
//    double tap never reaches the next screen.
// Pages only ever see keys: every button and click goes through push(code).
Module.voltwiseKeybar = (function () {
  'use strict';
  const kButtonPx = 48;  // at least 44 CSS pixels each way
  const kRepeatDelayMs = 400, kRepeatEveryMs = 90;
  const kWheelStepPx = 100;
  // The numbers of clicks, the wheel and the host's keys (web_constants.js, made from the key
  // table; common/host_keys.h; F10 and F12 are the browser backend's own).
  const kKeys = Module.voltwiseKeys;
  const kPointerBase = kKeys.pick, kWheelUp = kKeys.wheelUp, kWheelDown = kKeys.wheelDown;
  const kRecordCode = kKeys.record;
  const kHostKeys = [
    { code: kKeys.help, label: 'F1', word: '?', name: 'Help' },
    { code: kKeys.read, label: 'F2', word: 'Read', name: 'Read the page' },
    { code: kKeys.saveData, label: 'F8', word: 'Save data', name: 'Save data' },
    { code: kKeys.picture, label: 'F12', word: 'Save picture', name: 'Save picture' },
    { code: kRecordCode, label: 'F10', word: 'Record', name: 'Record' },
  ];

  const state = {
    canvas: null, push: null, relayout: null, bar: null, toggle: null,
    keys: [], userOn: false, touch: false,
    entries: [], pointer: 0, wheel: 0,
    repeat: { timer: 0, button: null }, pressed: 0, paused: false, recording: false,
  };

  function stopRepeat() {
    clearTimeout(state.repeat.timer);
    clearInterval(state.repeat.timer);
    state.repeat = { timer: 0, button: null };
  }

  function shown() { return state.touch || state.userOn; }

  function press(code) {
    ++state.pressed;
    state.push(code);
  }

  // The page's keys as buttons: one for each word and meaning, its keys' labels together.
  function groups(keys) {
    const out = [];
    for (const k of keys) {
      const same = out.find((g) => g.word === k.word && g.does === k.does);
      if (same) same.label += ' ' + k.label;
      else out.push(Object.assign({}, k, { name: k.word }));
    }
    for (const g of out) g.title = g.does ? `${g.word} (${g.label}): ${g.does}` : `${g.word} (${g.label})`;
    return out;
  }

  function makeButton(key) {
    const b = document.createElement('button');
    b.type = 'button';
    const word = document.createElement('span');
    word.textContent = key.word;
    const letter = document.createElement('small');
    letter.textContent = key.label;
    letter.setAttribute('aria-hidden', 'true');
    Object.assign(letter.style, { font: '11px monospace', color: '#55ffff', marginLeft: '5px' });
    b.append(word, letter);
    b.setAttribute('aria-label', key.name);
    b.title = key.title || key.name;
    b.className = 'voltwise-key';
    if (key.code === kRecordCode) b.id = 'keybar-record';
    Object.assign(b.style, {
      minWidth: `${kButtonPx}px`, minHeight: `${kButtonPx}px`, margin: '3px', padding: '0 8px',
      font: 'bold 15px sans-serif', color: '#ffff55', background: '#0000aa',
      border: '2px solid #aaaaaa', borderRadius: '6px', touchAction: 'none', userSelect: 'none',
      webkitUserSelect: 'none',
    });
    if (key.action) {
      // A control of the page itself, not a key.
      b.addEventListener('click', () => key.action());
      return b;
    }
    b.addEventListener('pointerdown', (e) => {
      e.preventDefault();
      stopRepeat();
      press(key.code);
      if (!key.repeat) return;
      state.repeat.button = b;
      state.repeat.timer = setTimeout(() => {
        if (state.repeat.button !== b) return;
        state.repeat.timer = setInterval(() => press(key.code), kRepeatEveryMs);
      }, kRepeatDelayMs);
    });
    for (const end of ['pointerup', 'pointercancel', 'pointerleave', 'lostpointercapture'])
      b.addEventListener(end, () => { if (state.repeat.button === b) stopRepeat(); });
    b.addEventListener('contextmenu', (e) => e.preventDefault());
    // A keyboard user's Enter or Space on a focused button: the browser's click, once.
    b.addEventListener('click', (e) => { if (e.detail === 0) press(key.code); });
    return b;
  }

  // Pause holds the page, as the Pause key does: a host key, which never reaches the page. It
  // looks like a key's button (a copy of one, without the key's handlers).
  function makePauseButton() {
    const b = makeButton({ word: state.paused ? 'Paused' : 'Pause', label: 'F9', name: 'Pause',
      title: 'Pause (F9)' }).cloneNode(true);
    b.id = 'keybar-pause';
    b.setAttribute('aria-pressed', String(state.paused));
    const pause = () => Module.voltwise.hostKey('pause');
    b.addEventListener('pointerdown', (e) => { e.preventDefault(); pause(); });
    b.addEventListener('click', (e) => { if (e.detail === 0) pause(); });
    b.addEventListener('contextmenu', (e) => e.preventDefault());
    return b;
  }

  // Record's words: Stop while a recording runs.
  function recordWords(key) {
    if (key.code !== kRecordCode) return {};
    return state.recording ? { word: 'Stop', name: 'Stop' } : { word: 'Record', name: 'Record' };
  }

  function build() {
    stopRepeat();
    const bar = state.bar;
    if (!bar) return;
    const host = kHostKeys.map((k) => {
      const key = Object.assign({}, k, recordWords(k));
      return Object.assign(key, { title: `${key.name} (${key.label})` });
    });
    host.push({ word: 'Copy link', label: 'URL', name: 'Copy link', title: 'Copy the link of this page',
      action: () => Module.voltwise.copyLink() });
    bar.replaceChildren(...groups(state.keys).map(makeButton), makePauseButton(), ...host.map(makeButton));
    bar.hidden = !shown() || state.keys.length === 0;
    bar.style.display = bar.hidden ? 'none' : 'flex';
    state.toggle.setAttribute('aria-pressed', String(shown()));
    if (state.relayout) state.relayout();
  }

  // The page less the safe-area insets and the bar: where the picture may go, in CSS pixels.
  function freeArea() {
    const inset = { top: 0, right: 0, bottom: 0, left: 0 };
    if (state.probe) {
      const cs = getComputedStyle(state.probe);
      inset.top = parseFloat(cs.paddingTop) || 0;
      inset.right = parseFloat(cs.paddingRight) || 0;
      inset.bottom = parseFloat(cs.paddingBottom) || 0;
      inset.left = parseFloat(cs.paddingLeft) || 0;
    }
    const area = {
      left: inset.left, top: inset.top,
      width: window.innerWidth - inset.left - inset.right,
      height: window.innerHeight - inset.top - inset.bottom,
    };
    // The status line keeps the bottom of the page; everything else stands above it.
    const status = document.getElementById('status');
    const statusPx = status && !status.hidden ? status.getBoundingClientRect().height : 0;
    const bar = state.bar;
    const toggle = state.toggle ? state.toggle.getBoundingClientRect() : null;
    const toggleBottom = toggle ? toggle.bottom : inset.top;
    if (bar && !bar.hidden) {
      const portrait = window.innerHeight >= window.innerWidth;
      const bottom = inset.bottom + statusPx;
      // Sideways the bar is a column on the right, under the corner button.
      Object.assign(bar.style, portrait
        ? { left: `${inset.left}px`, right: `${inset.right}px`, bottom: `${bottom}px`, top: 'auto',
          flexDirection: 'row', maxHeight: '', maxWidth: '' }
        : { top: `${toggleBottom}px`, bottom: `${bottom}px`, right: `${inset.right}px`, left: 'auto',
          flexDirection: 'column', maxHeight: `${Math.max(0, window.innerHeight - toggleBottom - bottom)}px`,
          maxWidth: '' });
      const r = bar.getBoundingClientRect();
      if (portrait) {
        area.height = Math.max(0, r.top - area.top);
      } else {
        area.width = Math.max(0, r.left - area.left);
        area.height = Math.max(0, area.height - statusPx);
      }
    } else {
      area.height = Math.max(0, area.height - statusPx);
    }
    // "Connect a board" sits at the top left corner. Where the picture would reach under it, it
    // moves aside when the sides have room for it, and starts below it otherwise. (The corner
    // button at the top right may lie over the picture, faint, but never over a key.)
    const board = document.getElementById('board');
    const corners = [board ? board.getBoundingClientRect() : null]
      .filter((r) => r && r.width > 0 && r.height > 0);
    const picture = fitted(area);
    const under = (c) => c.left < picture.left + picture.width && c.right > picture.left &&
      c.bottom > picture.top && c.top < picture.top + picture.height;
    if (corners.some(under)) {
      let left = area.left, right = area.left + area.width;
      for (const c of corners) {
        if (c.bottom <= picture.top || c.top >= picture.top + picture.height) continue;
        if (c.left + c.right < 2 * (area.left + area.width / 2)) left = Math.max(left, c.right);
        else right = Math.min(right, c.left);
      }
      if (right - left >= picture.width) {
        area.left = left;
        area.width = right - left;
      } else {
        const below = Math.max(...corners.map((k) => k.bottom));
        area.height = Math.max(0, area.height - (below - area.top));
        area.top = below;
      }
    }
    return area;
  }

  // Where a 4:3 picture goes in an area, centred (display.js places it so, or smaller).
  function fitted(area) {
    const w = Math.min(area.width, area.height * 4 / 3), h = w * 3 / 4;
    return { left: area.left + (area.width - w) / 2, top: area.top + (area.height - h) / 2, width: w, height: h };
  }

  // A click (second: the second click of a double click) or a tap on the picture: the program
  // (entry_pointer.h) says which entry it chooses, if any, and drops the second half of a double
  // click or tap whose first half opened an entry, which would land on the next screen.
  function pick(e, second) {
    if (e.button !== 0 || state.entries.length === 0 || !state.pointer) return;
    const r = state.canvas.getBoundingClientRect();
    const entry = Module._voltwise_pointer_press(state.pointer, e.clientX, e.clientY, r.left, r.top,
      r.width, r.height, performance.now(), second ? 2 : 1);
    if (entry < 0 || entry > kKeys.maxEntry) return;
    e.preventDefault();
    state.push(kPointerBase + entry);
  }

  // The mouse counts its own double clicks (the desktop's setting); touch and pens go by time
  // and distance.
  function onMouseDown(e) { pick(e, e.detail >= 2); }
  function onCanvasPointer(e) {
    if (e.pointerType === 'mouse') return;
    e.preventDefault();  // and so no mouse events made up from the touch
    pick(e, false);
  }

  function onWheel(e) {
    if (state.entries.length === 0) return;
    e.preventDefault();
    const px = e.deltaMode === 1 ? e.deltaY * 33 : e.deltaMode === 2 ? e.deltaY * 300 : e.deltaY;
    state.wheel += px;
    while (Math.abs(state.wheel) >= kWheelStepPx) {
      const down = state.wheel > 0;
      state.push(down ? kWheelDown : kWheelUp);
      state.wheel += down ? -kWheelStepPx : kWheelStepPx;
    }
  }

  return {
    // Sets up the bar and the pointer on the canvas; push(code) queues a key, relayout() places
    // the picture again.
    attach(canvas, push, relayout) {
      state.canvas = canvas;
      state.push = push;
      state.relayout = relayout;
      const coarse = window.matchMedia && window.matchMedia('(pointer: coarse)').matches;
      state.touch = coarse || (navigator.maxTouchPoints || 0) > 0;
      state.userOn = new URLSearchParams(location.search).get('keys') === '1';

      const probe = document.createElement('div');
      probe.setAttribute('aria-hidden', 'true');
      Object.assign(probe.style, {
        position: 'fixed', visibility: 'hidden', pointerEvents: 'none', left: '0', top: '0',
        paddingTop: 'env(safe-area-inset-top, 0px)', paddingRight: 'env(safe-area-inset-right, 0px)',
        paddingBottom: 'env(safe-area-inset-bottom, 0px)', paddingLeft: 'env(safe-area-inset-left, 0px)',
      });
      document.body.appendChild(probe);
      state.probe = probe;

      const bar = document.createElement('div');
      bar.id = 'keybar';
      bar.setAttribute('role', 'toolbar');
      bar.setAttribute('aria-label', 'Keys of this screen');
      Object.assign(bar.style, {
        position: 'fixed', display: 'none', flexWrap: 'wrap', justifyContent: 'center',
        alignContent: 'center', padding: '4px', background: '#000', touchAction: 'none', zIndex: '2',
      });
      bar.hidden = true;
      document.body.appendChild(bar);
      state.bar = bar;

      const toggle = document.createElement('button');
      toggle.type = 'button';
      toggle.id = 'keybar-toggle';
      toggle.textContent = '\u2328';
      toggle.setAttribute('aria-label', 'On-screen keys');
      toggle.title = 'On-screen keys';
      Object.assign(toggle.style, {
        position: 'fixed', top: 'env(safe-area-inset-top, 0px)', right: 'env(safe-area-inset-right, 0px)',
        width: `${kButtonPx}px`, height: `${kButtonPx}px`, font: '24px sans-serif', color: '#aaa',
        background: 'transparent', border: 'none', opacity: '0.6', zIndex: '3', touchAction: 'manipulation',
      });
      toggle.addEventListener('click', () => {
        if (state.touch) state.touch = false, state.userOn = false;
        else state.userOn = !state.userOn;
        build();
        canvas.focus();
      });
      document.body.appendChild(toggle);
      state.toggle = toggle;

      canvas.style.touchAction = 'none';
      canvas.addEventListener('pointerdown', onCanvasPointer);
      canvas.addEventListener('mousedown', onMouseDown);
      canvas.addEventListener('wheel', onWheel, { passive: false });
      canvas.addEventListener('contextmenu', (e) => e.preventDefault());
      build();
    },
    // The keys of the screen now showing: [{ code, label, name, repeat }].
    setKeys(keys) {
      state.keys = keys;
      build();
    },
    // The entries a click or tap may choose, in picture pixels: [{ x, y, w, h }], and the
    // program's pointer (web_backend.cpp) that tells them apart.
    setEntries(entries, pointer) {
      state.entries = entries;
      state.pointer = pointer;
      state.wheel = 0;
    },
    freeArea,
    showPaused(paused) {
      paused = !!paused;  // the program's bool comes as 0 or 1
      state.paused = paused;
      const b = document.getElementById('keybar-pause');
      if (!b) return;
      b.firstChild.textContent = paused ? 'Paused' : 'Pause';
      b.setAttribute('aria-pressed', String(paused));
    },
    // A recording runs: Record says Stop (its button stays, with the focus it has).
    showRecording(recording) {
      state.recording = !!recording;
      const b = document.getElementById('keybar-record');
      if (!b) return;
      const words = recordWords({ code: kRecordCode });
      b.firstChild.textContent = words.word;
      b.setAttribute('aria-label', words.name);
      b.title = `${words.name} (F10)`;
    },
    // For tests: what the bar shows.
    shown() { return !!state.bar && !state.bar.hidden; },
    isPointerCode(code) { return code >= kPointerBase; },
    // A key from the keyboard ends a held button's repeating.
    keyboardKey() { stopRepeat(); },
    // For tests: keys the bar has given so far.
    pressed() { return state.pressed; },
  };
})();
