// The screen's text for screen readers (bundled into voltwise.js ahead of the program): beside
// the canvas, the whole text grid as it stands (highlighted runs, such as the menu's bar, in
// <mark>), and a polite live region that stays calm: it says the new page, and the rows that a
// key changed (the new value, the menu entry), never the readings that move by themselves. F2
// (the "Read" button) has the page read out through it. The program sends the text at most a
// few times a second, and only when it changed.
Module.voltwiseText = (function() {
  'use strict';
  const hidden = 'position:absolute;width:1px;height:1px;margin:-1px;padding:0;overflow:hidden;' +
      'clip:rect(0 0 0 0);clip-path:inset(50%);white-space:pre;border:0';
  // A row that changes within this long of a key changed because of it; a row that changed on
  // its own within the last kMovingMs is a reading that moves, and stays unsaid after keys too.
  const kKeyWindowMs = 1000, kMovingMs = 4000;
  const state = {grid: null, live: null, rows: null, updates: 0, said: 0, keyAt: -1e9, movedAt: []};

  function say(text) {
    if (!state.live || !text) return;
    // The same words again are still news (F2 twice): the region is emptied first.
    if (state.live.textContent === text) state.live.textContent = '';
    state.live.textContent = text;
    ++state.said;
  }

  function attach() {
    if (state.grid || typeof document === 'undefined') return;
    const canvas = document.getElementById('screen');
    state.grid = document.createElement('div');
    state.grid.id = 'screen-text';
    state.grid.setAttribute('role', 'document');
    state.grid.setAttribute('aria-label', 'Text on the screen');
    state.grid.style.cssText = hidden;
    state.live = document.createElement('div');
    state.live.id = 'screen-changes';
    state.live.setAttribute('aria-live', 'polite');
    state.live.setAttribute('aria-atomic', 'true');
    state.live.style.cssText = hidden;
    const parent = canvas ? canvas.parentNode : document.body;
    const next = canvas ? canvas.nextSibling : null;
    parent.insertBefore(state.grid, next);
    parent.insertBefore(state.live, next);
    if (canvas) canvas.setAttribute('aria-describedby', 'screen-text');
  }

  // One row as a line element: its text with the highlighted runs marked.
  function rowElement(text, marks) {
    const line = document.createElement('div');
    const chars = Array.from(text);
    let at = 0;
    for (let m = 0; m + 1 < marks.length; m += 2) {
      const first = marks[m], last = marks[m + 1];
      if (first > at) line.append(chars.slice(at, first).join(''));
      const mark = document.createElement('mark');
      mark.textContent = chars.slice(first, last + 1).join('');
      line.append(mark);
      at = last + 1;
    }
    if (at < chars.length) line.append(chars.slice(at).join(''));
    return line;
  }

  // What a changed row says: its highlighted runs when it has any, else its text.
  function announcement(text, marks) {
    if (marks.length === 0) return text.trim();
    const chars = Array.from(text), parts = [];
    for (let m = 0; m + 1 < marks.length; m += 2)
      parts.push(chars.slice(marks[m], marks[m + 1] + 1).join(''));
    return parts.join(', ');
  }

  return {
    update(json) {
      attach();
      if (!state.grid) return;
      const rows = JSON.parse(json).rows;
      const said = [];
      const now = performance.now();
      const keyed = now - state.keyAt < kKeyWindowMs;
      rows.forEach(([text, marks], i) => {
        const before = state.rows && state.rows[i];
        if (!before) return;  // a new page is said by its name
        if (before[0] === text && before[1].join() === marks.join()) return;
        if (!keyed) {
          state.movedAt[i] = now;
          return;
        }
        if (state.movedAt[i] !== undefined && now - state.movedAt[i] < kMovingMs) return;
        // A row that only lost its highlight has nothing new to say.
        if (before[0] === text && marks.length === 0) return;
        const words = announcement(text, marks);
        if (words) said.push(words);
      });
      state.grid.replaceChildren(...rows.map(([text, marks]) => rowElement(text, marks)));
      if (said.length) say(said.join('\n'));
      state.rows = rows;
      ++state.updates;
    },
    // Something to say now (F2's reading of the page, a saved file).
    say(text) {
      attach();
      say(text);
    },
    // A key was pressed: what changes next is its doing.
    keyPressed() { state.keyAt = performance.now(); },
    // A new page: its name is said, and its rows are news only after keys.
    pageShown(title) {
      attach();
      state.rows = null;
      state.movedAt = [];
      if (title) say(title);
    },
    // Whether node is part of the screen's text (the grid or the live region).
    holds(node) {
      return Boolean((state.grid && state.grid.contains(node)) || (state.live && state.live.contains(node)));
    },
    // For tests: the grid's text, the last announcement and how many updates came.
    text() {
      return state.grid ? Array.from(state.grid.children, (e) => e.textContent).join('\n') : '';
    },
    announced() {
      return state.live ? state.live.textContent : '';
    },
    updates() {
      return state.updates;
    },
    // How many times the live region has spoken.
    said() {
      return state.said;
    },
  };
})();
