// The browser's picture (bundled into voltwise.js ahead of the program): the 640 x 350 colour
// indices shown as the largest 4:3 rectangle of the free part of the page, in device pixels, with
// sharp-bilinear scaling: enlarged by the largest whole factor in each direction that fits, then
// scaled the rest of the way linearly, each output pixel averaging what it covers, exactly as the
// suite's own scaling routine (common/picture_scaling.cpp) does. With WebGL the 8-bit picture
// itself is uploaded and the palette is looked up on the graphics card, so a frame costs the page
// little more than one copy of 224 000 bytes; without WebGL a 2D canvas converts only the rows
// that changed and lets the canvas do the scaling.
Module.voltwiseDisplay = (function () {
  'use strict';
  const kWidth = 640, kHeight = 350;
  const kPalette = [
    0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
    0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff,
  ];
  // Source pixels an output pixel may cover in each direction: enough down to 92 pixels wide.
  const kMaxTaps = 8;

  // The largest 4:3 rectangle of an area of w x h pixels, centred (as picture_rect does).
  function pictureRect(w, h) {
    if (w <= 0 || h <= 0) return { x: 0, y: 0, w: 0, h: 0 };
    const ph = Math.max(1, Math.min(h, Math.floor(w * 3 / 4)));
    const pw = Math.min(w, Math.max(1, Math.round(ph * 4 / 3)));
    return { x: Math.floor((w - pw) / 2), y: Math.floor((h - ph) / 2), w: pw, h: ph };
  }

  const kVertex = `
    attribute vec2 aCorner;
    void main() { gl_Position = vec4(aCorner, 0.0, 1.0); }`;
  // For output pixel u (counted from the top left) the covered stretch of the enlarged picture is
  // [u * enlarged / out, (u + 1) * enlarged / out); each enlarged pixel j in it weighs its overlap
  // and shows source pixel floor(j / factor).
  const kFragment = `
    precision highp float;
    uniform sampler2D uIndices;
    uniform sampler2D uPalette;
    uniform vec2 uOut;
    uniform vec2 uFactor;
    const vec2 kSource = vec2(${kWidth}.0, ${kHeight}.0);
    vec3 colourAt(vec2 s) {
      float i = floor(texture2D(uIndices, (s + 0.5) / kSource).r * 255.0 + 0.5);
      return texture2D(uPalette, vec2((i + 0.5) / 16.0, 0.5)).rgb;
    }
    void main() {
      vec2 u = vec2(floor(gl_FragCoord.x), uOut.y - 1.0 - floor(gl_FragCoord.y));
      vec2 enlarged = kSource * uFactor;
      vec2 a = u * enlarged / uOut;
      vec2 b = (u + 1.0) * enlarged / uOut;
      vec3 sum = vec3(0.0);
      for (int iy = 0; iy < ${kMaxTaps}; ++iy) {
        float jy = floor(a.y) + float(iy);
        if (jy >= b.y) break;
        float wy = min(b.y, jy + 1.0) - max(a.y, jy);
        float sy = min(floor((jy + 0.5) / uFactor.y), kSource.y - 1.0);
        for (int ix = 0; ix < ${kMaxTaps}; ++ix) {
          float jx = floor(a.x) + float(ix);
          if (jx >= b.x) break;
          float wx = min(b.x, jx + 1.0) - max(a.x, jx);
          float sx = min(floor((jx + 0.5) / uFactor.x), kSource.x - 1.0);
          sum += colourAt(vec2(sx, sy)) * (wx * wy);
        }
      }
      gl_FragColor = vec4(sum / ((b.x - a.x) * (b.y - a.y)), 1.0);
    }`;

  function compile(gl, type, text) {
    const shader = gl.createShader(type);
    gl.shaderSource(shader, text);
    gl.compileShader(shader);
    if (!gl.getShaderParameter(shader, gl.COMPILE_STATUS)) throw new Error(gl.getShaderInfoLog(shader));
    return shader;
  }

  function webglPresenter(canvas) {
    const gl = canvas.getContext('webgl', {
      alpha: false, antialias: false, depth: false, stencil: false, preserveDrawingBuffer: false,
    });
    if (!gl) return null;
    const program = gl.createProgram();
    gl.attachShader(program, compile(gl, gl.VERTEX_SHADER, kVertex));
    gl.attachShader(program, compile(gl, gl.FRAGMENT_SHADER, kFragment));
    gl.linkProgram(program);
    if (!gl.getProgramParameter(program, gl.LINK_STATUS)) throw new Error(gl.getProgramInfoLog(program));
    gl.useProgram(program);
    const corners = gl.createBuffer();
    gl.bindBuffer(gl.ARRAY_BUFFER, corners);
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]), gl.STATIC_DRAW);
    const aCorner = gl.getAttribLocation(program, 'aCorner');
    gl.enableVertexAttribArray(aCorner);
    gl.vertexAttribPointer(aCorner, 2, gl.FLOAT, false, 0, 0);
    const texture = (unit, w, h, format) => {
      const t = gl.createTexture();
      gl.activeTexture(gl.TEXTURE0 + unit);
      gl.bindTexture(gl.TEXTURE_2D, t);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
      gl.texImage2D(gl.TEXTURE_2D, 0, format, w, h, 0, format, gl.UNSIGNED_BYTE, null);
      return t;
    };
    gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
    texture(0, kWidth, kHeight, gl.LUMINANCE);
    texture(1, 16, 1, gl.RGBA);
    gl.uniform1i(gl.getUniformLocation(program, 'uIndices'), 0);
    gl.uniform1i(gl.getUniformLocation(program, 'uPalette'), 1);
    const uOut = gl.getUniformLocation(program, 'uOut');
    const uFactor = gl.getUniformLocation(program, 'uFactor');
    const palette = new Uint8Array(64);
    let shownBackground = -1;
    return {
      kind: 'webgl',
      upload(indices, background) {
        gl.activeTexture(gl.TEXTURE0);
        gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, kWidth, kHeight, gl.LUMINANCE, gl.UNSIGNED_BYTE, indices);
        if (background !== shownBackground) {
          for (let i = 0; i < 16; ++i) {
            const c = kPalette[i === 0 ? background & 15 : i];
            palette.set([c >> 16, (c >> 8) & 255, c & 255, 255], i * 4);
          }
          gl.activeTexture(gl.TEXTURE1);
          gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, 16, 1, gl.RGBA, gl.UNSIGNED_BYTE, palette);
          shownBackground = background;
        }
      },
      draw() {
        const w = canvas.width, h = canvas.height;
        gl.viewport(0, 0, w, h);
        gl.uniform2f(uOut, w, h);
        gl.uniform2f(uFactor, Math.max(1, Math.floor(w / kWidth)), Math.max(1, Math.floor(h / kHeight)));
        gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
      },
      // The pixels as drawn, top row first (for tests and tools).
      read() {
        this.draw();
        const w = canvas.width, h = canvas.height;
        const flipped = new Uint8Array(w * h * 4), rgba = new Uint8Array(w * h * 4);
        gl.readPixels(0, 0, w, h, gl.RGBA, gl.UNSIGNED_BYTE, flipped);
        for (let y = 0; y < h; ++y) rgba.set(flipped.subarray((h - 1 - y) * w * 4, (h - y) * w * 4), y * w * 4);
        return rgba;
      },
      finish() { gl.finish(); },
    };
  }

  function canvasPresenter(canvas) {
    const context = canvas.getContext('2d', { alpha: false });
    const source = document.createElement('canvas');
    source.width = kWidth;
    source.height = kHeight;
    const sourceContext = source.getContext('2d', { alpha: false });
    const image = sourceContext.createImageData(kWidth, kHeight);
    const enlarged = document.createElement('canvas');
    const enlargedContext = enlarged.getContext('2d', { alpha: false });
    const shown = new Uint8Array(kWidth * kHeight);
    let shownBackground = -1;
    return {
      kind: '2d',
      upload(indices, background) {
        const all = background !== shownBackground;
        shownBackground = background;
        const rgba = image.data;
        let first = kHeight, last = -1;
        for (let y = 0; y < kHeight; ++y) {
          const start = y * kWidth;
          let same = !all;
          for (let x = 0; same && x < kWidth; ++x) same = shown[start + x] === indices[start + x];
          if (same) continue;
          first = Math.min(first, y);
          last = y;
          for (let x = start, o = start * 4; x < start + kWidth; ++x, o += 4) {
            const c = kPalette[indices[x] === 0 ? background & 15 : indices[x] & 15];
            rgba[o] = c >> 16;
            rgba[o + 1] = (c >> 8) & 255;
            rgba[o + 2] = c & 255;
            rgba[o + 3] = 255;
          }
          shown.set(indices.subarray(start, start + kWidth), start);
        }
        if (last >= 0) sourceContext.putImageData(image, 0, 0, 0, first, kWidth, last - first + 1);
      },
      draw() {
        const kx = Math.max(1, Math.floor(canvas.width / kWidth));
        const ky = Math.max(1, Math.floor(canvas.height / kHeight));
        if (enlarged.width !== kWidth * kx || enlarged.height !== kHeight * ky) {
          enlarged.width = kWidth * kx;
          enlarged.height = kHeight * ky;
        }
        enlargedContext.imageSmoothingEnabled = false;
        enlargedContext.drawImage(source, 0, 0, enlarged.width, enlarged.height);
        context.imageSmoothingEnabled = true;
        context.drawImage(enlarged, 0, 0, canvas.width, canvas.height);
      },
      read() {
        this.draw();
        return new Uint8Array(context.getImageData(0, 0, canvas.width, canvas.height).data.buffer);
      },
      finish() {},
    };
  }

  return {
    pictureRect,
    // A presenter for the canvas: WebGL where the browser has it, else a 2D canvas.
    create(canvas) {
      let presenter = null;
      try {
        presenter = webglPresenter(canvas);
      } catch (e) {
        console.warn('Voltwise: WebGL cannot draw the picture, a 2D canvas does:', e);
      }
      if (!presenter) presenter = canvasPresenter(canvas);
      const cost = { frames: 0, ms: 0 };
      let have = false;
      return {
        kind: presenter.kind,
        cost,
        present(indices, background) {
          const t0 = performance.now();
          presenter.upload(indices, background);
          presenter.draw();
          // For tools/web/frame_cost.mjs: the drawing's own time too.
          if (Module.voltwiseFinishFrames) presenter.finish();
          cost.ms += performance.now() - t0;
          ++cost.frames;
          have = true;
        },
        // Places the picture in the free area (CSS pixels of the page) at whole device pixels.
        place(area) {
          const dpr = window.devicePixelRatio || 1;
          const r = pictureRect(Math.floor(area.width * dpr), Math.floor(area.height * dpr));
          const w = Math.max(r.w, 1), h = Math.max(r.h, 1);
          if (canvas.width !== w || canvas.height !== h) {
            canvas.width = w;
            canvas.height = h;
          }
          const style = canvas.style;
          style.position = 'fixed';
          style.left = `${area.left + r.x / dpr}px`;
          style.top = `${area.top + r.y / dpr}px`;
          style.width = `${w / dpr}px`;
          style.height = `${h / dpr}px`;
          if (have) presenter.draw();
        },
        read() {
          return { width: canvas.width, height: canvas.height, rgba: presenter.read() };
        },
        finish() { presenter.finish(); },
      };
    },
  };
})();
