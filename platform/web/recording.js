// The browser's recordings (bundled into voltwise.js ahead of the program): the program's
// recorder (common/display/gif_recorder.h) decides every frame, its rectangle, colours and delay,
// as it does in the window; this side only puts each frame into GIF's form with the npm package
// omggif (bundled ahead of everything as voltwiseGifEncoder) and, at the end, gives the file as
// a download named as the window names its recording. While a recording runs, the key bar's
// Record button says Stop (and the program's title says so).
/* global voltwiseGifEncoder */
Module.voltwiseRecording = (function () {
  'use strict';
  const kFirstBytes = 1 << 20;

  let gif = null;  // { writer, buffer, name }
  let on = false;

  // Room for a frame of w x h: LZW codes are at most 12 bits a pixel, in blocks of 255 bytes.
  function makeRoom(w, h) {
    const need = gif.writer.getOutputBufferPosition() + 2 * w * h + 4096;
    if (gif.buffer.length >= need) return;
    const bigger = new Uint8Array(Math.max(need, gif.buffer.length * 2));
    bigger.set(gif.buffer.subarray(0, gif.writer.getOutputBufferPosition()));
    gif.buffer = bigger;
    gif.writer.setOutputBuffer(bigger);
  }

  function shown(recording, said) {
    on = recording;
    Module.voltwiseKeybar.showRecording(recording);
    if (said && Module.voltwiseText) Module.voltwiseText.say(said);
  }

  return {
    // The file's name: voltwise-YYYYMMDD-HHMMSS.gif, as the window's F10 names it.
    name() { return Module.voltwise.fileName('.gif'); },
    // The file's start (the program's GifWriter): its size, colours (r, g, b bytes), looping.
    open(name, width, height, colours, count) {
      const rgb = HEAPU8.subarray(colours, colours + 3 * count);
      const palette = [];
      for (let i = 0; i < count; ++i) palette.push((rgb[3 * i] << 16) | (rgb[3 * i + 1] << 8) | rgb[3 * i + 2]);
      const buffer = new Uint8Array(kFirstBytes);
      try {
        gif = { writer: new voltwiseGifEncoder.GifWriter(buffer, width, height, { palette, loop: 0 }), buffer, name };
      } catch (e) {
        gif = null;
        return false;
      }
      return true;
    },
    // A frame of w x h colour numbers at (x, y), left in place; transparent < 0: none.
    frame(x, y, w, h, delay, transparent, pixels) {
      if (!gif) return false;
      try {
        makeRoom(w, h);
        gif.writer.addFrame(x, y, w, h, HEAPU8.subarray(pixels, pixels + w * h),
          { delay, disposal: 1, transparent: transparent < 0 ? null : transparent });
      } catch (e) {
        console.warn('Voltwise: the recording cannot take a frame:', e);
        return false;
      }
      return true;
    },
    // The whole file, as a download.
    finish() {
      if (!gif) return false;
      const end = gif.writer.end();
      Module.voltwise.download(new Blob([gif.buffer.subarray(0, end)], { type: 'image/gif' }), gif.name);
      gif = null;
      return true;
    },
    abandon() { gif = null; },
    // The program started or ended a recording; `said` tells a screen reader why.
    shown,
    recording() { return on; },
  };
})();
