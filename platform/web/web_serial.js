// The page side of a board reached through Web Serial (bundled into voltwise.js ahead of the
// program). Where the browser has navigator.serial, a "Connect a board" button lets the user
// choose a serial port; it is opened at 57600 baud (or the baud=N of the page's ?board=
// settings), its readable stream read into a queue the program takes bytes from, and bytes the
// program gives written to its writable stream. Once open, the program is told (boardChosen) and
// speaks Firmata to it itself (web_serial.cpp); this side only carries bytes, each piece stamped
// with the time it came, and keeps a second of the link's bytes at most (the oldest are dropped:
// the program was not reading, on the menu or in a hidden tab, say). A refused choice,
// a port that will not open and a board that goes away each put one sentence on the status line.
Module.voltwiseSerial = (function () {
  'use strict';
  const kDefaultBaud = 57600;
  // Bytes handed to the port's writer and not yet written: beyond this the program is told the
  // link is full.
  const kWriteLimit = 1024;
  const kButtonText = 'Connect a board';
  // The most the queue keeps: this long of the link's bytes (ten bits a byte).
  const kQueueSeconds = 1.0;

  const state = {
    port: null, reader: null, writer: null, queue: [], queued: 0, pending: 0,
    gone: '', wake: null, button: null, name: '', busy: false,
    received: 0, sent: 0, dropped: 0, arrivals: [], limit: kDefaultBaud / 10 * kQueueSeconds,
  };

  function say(text) {
    if (Module.voltwise && Module.voltwise.showStatus) Module.voltwise.showStatus(text);
  }

  function baud() {
    const settings = new URLSearchParams(location.search).get('board') || '';
    const m = /(?:^|,)baud=(\d+)(?:,|$)/.exec(settings);
    return m ? Number(m[1]) : kDefaultBaud;
  }

  function portName(port) {
    const info = (port.getInfo && port.getInfo()) || {};
    const hex = (n) => n.toString(16).padStart(4, '0');
    if (info.usbVendorId !== undefined && info.usbProductId !== undefined)
      return `Web Serial port USB ${hex(info.usbVendorId)}:${hex(info.usbProductId)}`;
    return 'Web Serial port';
  }

  function refusal(e) {
    const name = e && e.name;
    if (name === 'NotFoundError')
      return 'No serial port was chosen, so the simulated bench stays the port: press "Connect a board" and choose the board\'s port.';
    if (name === 'SecurityError' || name === 'NotAllowedError')
      return 'The browser does not allow serial ports on this page, so the simulated bench stays the port: allow them for this site (it must be served over https or from localhost).';
    return `No serial port could be chosen (${String(e && e.message || e)}), so the simulated bench stays the port.`;
  }

  function showButton(enabled, text) {
    if (!state.button) return;
    state.button.disabled = !enabled;
    state.button.textContent = text;
  }

  function lost(why) {
    if (state.gone) return;
    state.gone = why;
    if (state.wake) state.wake();
  }

  async function readLoop(reader) {
    try {
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        if (value && value.length) {
          state.queue.push({ bytes: value, at: performance.now() });
          state.queued += value.length;
          state.received += value.length;
          while (state.queued - state.queue[0].bytes.length > state.limit) {
            const old = state.queue.shift().bytes.length;
            state.queued -= old;
            state.dropped += old;
          }
          if (state.wake) state.wake();
        }
      }
      lost('the board was unplugged (its serial port closed)');
    } catch (e) {
      lost(`the board was unplugged (${String(e && e.message || e)})`);
    }
  }

  async function choose() {
    if (state.busy || state.port) return;
    state.busy = true;
    showButton(false, kButtonText);
    let port;
    try {
      port = await navigator.serial.requestPort();
    } catch (e) {
      state.busy = false;
      showButton(true, kButtonText);
      say(refusal(e));
      return;
    }
    const name = portName(port);
    try {
      await port.open({ baudRate: baud() });
    } catch (e) {
      state.busy = false;
      showButton(true, kButtonText);
      say(`${name} could not be opened (${String(e && e.message || e)}): ` +
        'close any other program that uses the board (the Arduino IDE\'s serial monitor, say) and choose it again.');
      return;
    }
    Object.assign(state, {
      port, name, queue: [], queued: 0, pending: 0, gone: '', busy: false,
      limit: Math.max(64, Math.round(baud() / 10 * kQueueSeconds)),
      reader: port.readable.getReader(), writer: port.writable.getWriter(),
    });
    readLoop(state.reader);
    showButton(false, 'Connecting to the board');
    say('');
    Module.voltwise.boardChosen();
  }

  function attach() {
    if (typeof navigator === 'undefined' || !navigator.serial) return;
    const button = document.createElement('button');
    button.id = 'board';
    button.type = 'button';
    button.textContent = kButtonText;
    // A click must not leave the keyboard with the button: the pages' keys go to the canvas.
    button.addEventListener('click', () => {
      choose();
      const canvas = document.getElementById('screen');
      if (canvas) canvas.focus();
    });
    document.body.appendChild(button);
    state.button = button;
  }
  if (typeof document !== 'undefined') {
    if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', attach);
    else attach();
  }

  return {
    name() { return state.name; },
    // Why the port is gone, or '' while it carries bytes.
    gone() { return state.port ? state.gone : 'no serial port is open'; },
    // Copies up to max bytes that have arrived to HEAPU8 at into; returns how many. Then
    // arrivalCount() pieces of them came, piece i ending at byte arrivalEnd(i) of these and
    // arrivalAge(i) seconds ago.
    take(into, max) {
      let n = 0;
      const now = performance.now();
      state.arrivals = [];
      while (n < max && state.queue.length) {
        const chunk = state.queue[0];
        const count = Math.min(max - n, chunk.bytes.length);
        HEAPU8.set(chunk.bytes.subarray(0, count), into + n);
        n += count;
        state.arrivals.push([n, Math.max(0, (now - chunk.at) / 1000)]);
        if (count === chunk.bytes.length) state.queue.shift();
        else state.queue[0] = { bytes: chunk.bytes.subarray(count), at: chunk.at };
      }
      state.queued -= n;
      return n;
    },
    arrivalCount() { return state.arrivals.length; },
    arrivalEnd(i) { return state.arrivals[i][0]; },
    arrivalAge(i) { return state.arrivals[i][1]; },
    // Writes up to n bytes from HEAPU8 at from; returns how many were taken.
    write(from, n) {
      if (!state.writer || state.gone) return 0;
      const count = Math.min(n, Math.max(0, kWriteLimit - state.pending));
      if (count === 0) return 0;
      const bytes = HEAPU8.slice(from, from + count);
      state.pending += count;
      state.sent += count;
      state.writer.write(bytes).then(
        () => { state.pending -= count; },
        (e) => { state.pending -= count; lost(`the board was unplugged (${String(e && e.message || e)})`); });
      return count;
    },
    // Resolves when bytes are waiting, the port is gone, or ms have passed.
    wait(ms) {
      if (state.queued > 0 || state.gone || !state.port) return Promise.resolve();
      return new Promise((resolve) => {
        const done = () => { clearTimeout(timer); state.wake = null; resolve(); };
        const timer = setTimeout(done, ms);
        state.wake = done;
      });
    },
    // The board answered and is the port now.
    ready() { if (state.port) showButton(false, 'Board connected'); },
    // The program is done with the port (the board failed or went away): it is closed and may
    // be chosen again.
    release() {
      const port = state.port, reader = state.reader, writer = state.writer;
      Object.assign(state, { port: null, reader: null, writer: null, queue: [], queued: 0, pending: 0, name: '' });
      showButton(true, kButtonText);
      if (!port) return;
      (async () => {
        try { if (reader) { await reader.cancel(); reader.releaseLock(); } } catch (e) { /* gone already */ }
        try { if (writer) { writer.releaseLock(); } } catch (e) { /* gone already */ }
        try { await port.close(); } catch (e) { /* gone already */ }
      })();
    },
    // For tests: bytes each way and where the link stands.
    status() {
      return {
        open: !!state.port, gone: state.gone, received: state.received, sent: state.sent,
        pending: state.pending, queued: state.queued, dropped: state.dropped,
      };
    },
  };
})();
