// The browser's picture (bundled into voltwise.js ahead of the program): the 640 x 350 colour
// indices shown as the largest 4:3 rectangle of the free part of the page, in device pixels, with
// sharp-bilinear scaling: enlarged by the largest whole factor in each direction that fits, then
// scaled the rest of the way linearly, each output pixel averaging what it covers, exactly as the
// suite's own scaling routine (common/display/picture_scaling.cpp) does. Only what changed is uploaded and
// drawn again, and nothing at all while the picture stays the same.
//
// With WebGL on a graphics card, the changed rows of indices are uploaded and their colours
// looked up into a 640 x 350 colour texture; an enlarged picture (the usual case) then costs one
// filtered fetch an output pixel: an output pixel covers at most two neighbouring source pixels
// a direction, so the area average is the card's own linear filter at a position worked out once
// a size (the axis tables); a picture smaller than the source averages up to 8 x 8 texels an
// output pixel. Where WebGL runs on the processor only, or is missing, a 2D canvas shows the
// picture, its changed parts scaled by the program itself (canvas_picture.h).
Module.voltwiseDisplay = (function () {
  'use strict';
  // The picture's size (web_constants.js, made from the C++).
  const { width: kWidth, height: kHeight } = Module.voltwisePicture;
  // Source pixels an output pixel may cover in each direction: enough down to 92 pixels wide.
  const kMaxTaps = 8;

  // The largest 4:3 rectangle of an area of w x h pixels, centred (as picture_rect does).
  function pictureRect(w, h) {
    if (w <= 0 || h <= 0) return { x: 0, y: 0, w: 0, h: 0 };
    const ph = Math.max(1, Math.min(h, Math.floor(w * 3 / 4)));
    const pw = Math.min(w, Math.max(1, Math.round(ph * 4 / 3)));
    return { x: Math.floor((w - pw) / 2), y: Math.floor((h - ph) / 2), w: pw, h: ph };
  }

  // For each output pixel of one direction that is at least as long as the source: where a
  // linear filter must fetch, as 256 x the source position (from the first pixel's centre) of
  // the pixel pair's blend, the second pixel weighing the low byte in 256ths. The weights are
  // the suite's own: an output pixel u covers [u * enlarged, (u + 1) * enlarged) in 1/output
  // units, enlarged pixel j covers [j * output, (j + 1) * output), and the first weight is
  // rounded as the C++ rounds its running total.
  function axisPositions(source, output) {
    const factor = Math.max(1, Math.floor(output / source));
    const enlarged = source * factor;
    const positions = new Uint32Array(output);
    for (let u = 0; u < output; ++u) {
      const a = u * enlarged, b = a + enlarged;
      const s = Math.floor(Math.floor(a / output) / factor);
      const boundary = (s + 1) * factor * output;
      let second = 0;
      if (boundary < b) second = 256 - Math.floor(((boundary - a) * 256 + Math.floor(enlarged / 2)) / enlarged);
      positions[u] = s * 256 + second;
    }
    return positions;
  }

  const kVertex = `
    attribute vec2 aCorner;
    void main() { gl_Position = vec4(aCorner, 0.0, 1.0); }`;
  // The colours of the changed rows, drawn into the picture's colour texture.
  const kColours = `
    precision highp float;
    uniform sampler2D uIndices;
    uniform sampler2D uPalette;
    const vec2 kSource = vec2(${kWidth}.0, ${kHeight}.0);
    void main() {
      float i = floor(texture2D(uIndices, gl_FragCoord.xy / kSource).r * 255.0 + 0.5);
      gl_FragColor = texture2D(uPalette, vec2((mod(i, 16.0) + 0.5) / 16.0, 0.5));
    }`;
  // An enlarged picture: one linear fetch at the positions of the axis tables (a little past
  // the exact place, so that a filter that keeps only 8 bits of the blend cannot fall short).
  const kEnlarged = `
    precision highp float;
    uniform sampler2D uColours;
    uniform sampler2D uAcross;
    uniform sampler2D uDown;
    uniform vec2 uOut;
    const vec2 kSource = vec2(${kWidth}.0, ${kHeight}.0);
    float position(sampler2D table, float u, float size) {
      vec3 b = floor(texture2D(table, vec2((u + 0.5) / size, 0.5)).rgb * 255.0 + 0.5);
      return (b.r + 256.0 * b.g + 65536.0 * b.b + 0.5) / 256.0 + 0.5;
    }
    void main() {
      vec2 u = vec2(floor(gl_FragCoord.x), uOut.y - 1.0 - floor(gl_FragCoord.y));
      vec2 s = vec2(position(uAcross, u.x, uOut.x), position(uDown, u.y, uOut.y));
      gl_FragColor = vec4(texture2D(uColours, s / kSource).rgb, 1.0);
    }`;
  // Any size: for output pixel u (counted from the top left) the covered stretch of the enlarged
  // picture is [u * enlarged / out, (u + 1) * enlarged / out); each enlarged pixel j in it weighs
  // its overlap and shows source pixel floor(j / factor), fetched at its centre.
  const kGeneral = `
    precision highp float;
    uniform sampler2D uColours;
    uniform vec2 uOut;
    uniform vec2 uFactor;
    const vec2 kSource = vec2(${kWidth}.0, ${kHeight}.0);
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
          sum += texture2D(uColours, (vec2(sx, sy) + 0.5) / kSource).rgb * (wx * wy);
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

  function link(gl, vertex, fragmentText) {
    const program = gl.createProgram();
    gl.attachShader(program, vertex);
    gl.attachShader(program, compile(gl, gl.FRAGMENT_SHADER, fragmentText));
    gl.bindAttribLocation(program, 0, 'aCorner');
    gl.linkProgram(program);
    if (!gl.getProgramParameter(program, gl.LINK_STATUS)) throw new Error(gl.getProgramInfoLog(program));
    return program;
  }

  // The context attributes; software says whether a WebGL that runs on the processor will do.
  function webglContext(canvas, software) {
    return canvas.getContext('webgl', {
      alpha: false, antialias: false, depth: false, stencil: false, preserveDrawingBuffer: false,
      failIfMajorPerformanceCaveat: !software,
    });
  }

  function webglPresenter(canvas, software) {
    const gl = webglContext(canvas, software);
    if (!gl) return null;
    const vertex = compile(gl, gl.VERTEX_SHADER, kVertex);
    const enlargedProgram = link(gl, vertex, kEnlarged);
    const generalProgram = link(gl, vertex, kGeneral);
    const coloursProgram = link(gl, vertex, kColours);
    const corners = gl.createBuffer();
    gl.bindBuffer(gl.ARRAY_BUFFER, corners);
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]), gl.STATIC_DRAW);
    gl.enableVertexAttribArray(0);
    gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
    const texture = (unit, filter) => {
      const t = gl.createTexture();
      gl.activeTexture(gl.TEXTURE0 + unit);
      gl.bindTexture(gl.TEXTURE_2D, t);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, filter);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, filter);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
      return t;
    };
    gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
    // Units: 0 the picture's colours (drawn from 3 and 4), 1 and 2 the axis tables, 3 the
    // colour indices, 4 the palette.
    const colours = texture(0, gl.LINEAR);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, kWidth, kHeight, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);
    texture(1, gl.NEAREST);
    texture(2, gl.NEAREST);
    texture(3, gl.NEAREST);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.LUMINANCE, kWidth, kHeight, 0, gl.LUMINANCE, gl.UNSIGNED_BYTE, null);
    texture(4, gl.NEAREST);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 16, 1, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);
    gl.activeTexture(gl.TEXTURE0);
    const framebuffer = gl.createFramebuffer();
    gl.bindFramebuffer(gl.FRAMEBUFFER, framebuffer);
    gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, colours, 0);
    if (gl.checkFramebufferStatus(gl.FRAMEBUFFER) !== gl.FRAMEBUFFER_COMPLETE) throw new Error('no colour framebuffer');
    gl.bindFramebuffer(gl.FRAMEBUFFER, null);
    const uniforms = (program, names) => {
      const u = {};
      for (const n of names) u[n] = gl.getUniformLocation(program, n);
      return u;
    };
    const enlargedU = uniforms(enlargedProgram, ['uColours', 'uAcross', 'uDown', 'uOut']);
    const generalU = uniforms(generalProgram, ['uColours', 'uOut', 'uFactor']);
    gl.useProgram(enlargedProgram);
    gl.uniform1i(enlargedU.uColours, 0);
    gl.uniform1i(enlargedU.uAcross, 1);
    gl.uniform1i(enlargedU.uDown, 2);
    gl.useProgram(generalProgram);
    gl.uniform1i(generalU.uColours, 0);
    gl.useProgram(coloursProgram);
    gl.uniform1i(gl.getUniformLocation(coloursProgram, 'uIndices'), 3);
    gl.uniform1i(gl.getUniformLocation(coloursProgram, 'uPalette'), 4);
    const maxTable = gl.getParameter(gl.MAX_TEXTURE_SIZE);
    let shownBackground = -1;
    let tablesFor = '';
    // The axis tables of the enlarged path for this size, or false where it does not apply.
    const useTables = (w, h) => {
      if (w < kWidth || h < kHeight || w > maxTable || h > maxTable) return false;
      if (tablesFor === `${w}x${h}`) return true;
      const table = (unit, positions) => {
        const bytes = new Uint8Array(positions.length * 4);
        for (let i = 0; i < positions.length; ++i) {
          const p = positions[i];
          bytes[i * 4] = p & 255;
          bytes[i * 4 + 1] = (p >> 8) & 255;
          bytes[i * 4 + 2] = p >> 16;
          bytes[i * 4 + 3] = 255;
        }
        gl.activeTexture(gl.TEXTURE0 + unit);
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, positions.length, 1, 0, gl.RGBA, gl.UNSIGNED_BYTE, bytes);
      };
      table(1, axisPositions(kWidth, w));
      table(2, axisPositions(kHeight, h));
      gl.activeTexture(gl.TEXTURE0);
      tablesFor = `${w}x${h}`;
      return true;
    };
    return {
      kind: software ? 'webgl (software)' : 'webgl',
      // The changed rows of indices go up as they are; the graphics card looks their colours up
      // into the colour texture, those rows only. The program (canvas_picture.h) keeps the
      // picture as shown and says which rows changed, and packs the palette's texels as the
      // 2D canvas's pixels are.
      upload(indices, background, program) {
        const count = Module._voltwise_canvas_rows(program, indices.byteOffset, background);
        if (background !== shownBackground) {
          const at = Module._voltwise_canvas_palette(program, background);
          gl.activeTexture(gl.TEXTURE4);
          gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, 16, 1, gl.RGBA, gl.UNSIGNED_BYTE, HEAPU8.subarray(at, at + 64));
          shownBackground = background;
        }
        if (count === 0) return false;
        const first = HEAP32[(Module._voltwise_canvas_rects(program) >> 2) + 1];
        gl.activeTexture(gl.TEXTURE3);
        gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, first, kWidth, count, gl.LUMINANCE, gl.UNSIGNED_BYTE,
          indices.subarray(first * kWidth, (first + count) * kWidth));
        gl.activeTexture(gl.TEXTURE0);
        gl.bindFramebuffer(gl.FRAMEBUFFER, framebuffer);
        gl.viewport(0, 0, kWidth, kHeight);
        gl.enable(gl.SCISSOR_TEST);
        gl.scissor(0, first, kWidth, count);
        gl.useProgram(coloursProgram);
        gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
        gl.disable(gl.SCISSOR_TEST);
        gl.bindFramebuffer(gl.FRAMEBUFFER, null);
        return true;
      },
      draw() {
        const w = canvas.width, h = canvas.height;
        gl.viewport(0, 0, w, h);
        if (useTables(w, h)) {
          gl.useProgram(enlargedProgram);
          gl.uniform2f(enlargedU.uOut, w, h);
        } else {
          gl.useProgram(generalProgram);
          gl.uniform2f(generalU.uOut, w, h);
          gl.uniform2f(generalU.uFactor, Math.max(1, Math.floor(w / kWidth)), Math.max(1, Math.floor(h / kHeight)));
        }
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

  // A 2D canvas: the program scales the changed parts of the picture into pixels of the canvas's
  // size in its own memory (canvas_picture.h) and the page puts the changed rectangles from there.
  function canvasPresenter(canvas) {
    const context = canvas.getContext('2d', { alpha: false, desynchronized: true });
    let picture = 0, image = null;
    // The program's pixels as an image (made again when they move or the memory grows).
    const imageOf = (w, h) => {
      const at = Module._voltwise_canvas_pixels(picture);
      if (!image || image.width !== w || image.height !== h || image.data.buffer !== HEAPU8.buffer ||
          image.data.byteOffset !== at)
        image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, at, w * h * 4), w, h);
      return image;
    };
    // Brings the canvas up to date with the picture at pixels (0: the last one, at a new size).
    const make = (pixels, background) => {
      if (!picture) return false;
      const w = canvas.width, h = canvas.height;
      const count = Module._voltwise_canvas_update(picture, pixels, background, w, h);
      if (count === 0) return false;
      const img = imageOf(w, h);
      const at = Module._voltwise_canvas_rects(picture) >> 2;
      // Each rectangle: where it goes on the canvas, and where the program made it.
      const rects = HEAP32.subarray(at, at + count * 6);
      for (let i = 0; i < rects.length; i += 6) {
        const madeX = rects[i + 4], madeY = rects[i + 5];
        context.putImageData(img, rects[i] - madeX, rects[i + 1] - madeY, madeX, madeY, rects[i + 2], rects[i + 3]);
      }
      return true;
    };
    let madeW = 0, madeH = 0;
    return {
      kind: '2d',
      // indices is a view of the program's memory: its offset is the picture's address there.
      upload(indices, background, program) {
        picture = program;
        madeW = canvas.width;
        madeH = canvas.height;
        return make(indices.byteOffset, background);
      },
      // Draws the last picture again if the canvas changed size (its pixels are then gone).
      draw() {
        if (canvas.width === madeW && canvas.height === madeH) return;
        madeW = canvas.width;
        madeH = canvas.height;
        make(0, 0);
      },
      read() {
        return new Uint8Array(context.getImageData(0, 0, canvas.width, canvas.height).data.buffer);
      },
      finish() {},
    };
  }

  // Whether WebGL runs on a graphics card here, tried on a canvas of its own (a canvas that has
  // had a WebGL context cannot have a 2D one). Browsers that flag a software renderer refuse the
  // context; others name it (Chromium's SwiftShader, Mesa's llvmpipe, Windows' basic renderer).
  function webglOnGraphicsCard() {
    const gl = webglContext(document.createElement('canvas'), false);
    if (!gl) return false;
    const info = gl.getExtension('WEBGL_debug_renderer_info');
    const renderer = String(gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER));
    const lose = gl.getExtension('WEBGL_lose_context');
    if (lose) lose.loseContext();
    return !/swiftshader|llvmpipe|softpipe|software|basic render/i.test(renderer);
  }

  // How to draw: WebGL on a graphics card, else a 2D canvas (WebGL on the processor costs the
  // browser's graphics process several cores at 60 frames a second, the 2D canvas a fraction of
  // one). Module.voltwisePresenter (set before the program loads, for tests and tools) may ask
  // for 'webgl' (a graphics card only), 'webgl-software' (any WebGL) or '2d'.
  function presenterFor(canvas) {
    const wanted = (typeof Module !== 'undefined' && Module.voltwisePresenter) || 'auto';
    let software = null;
    try {
      if (wanted === 'webgl-software') software = true;
      else if (wanted === 'webgl' || (wanted !== '2d' && webglOnGraphicsCard())) software = false;
      if (software !== null) {
        const p = webglPresenter(canvas, software);
        if (p) return p;
      }
    } catch (e) {
      console.warn('Voltwise: WebGL cannot draw the picture, a 2D canvas does:', e);
    }
    return canvasPresenter(canvas);
  }

  return {
    pictureRect,
    axisPositions,
    create(canvas) {
      const presenter = presenterFor(canvas);
      const cost = { frames: 0, ms: 0, drawn: 0 };
      let have = false;
      return {
        kind: presenter.kind,
        cost,
        present(indices, background, picture) {
          const t0 = performance.now();
          if (presenter.upload(indices, background, picture) || !have) {
            presenter.draw();
            ++cost.drawn;
            // For tools/web/frame_cost.mjs: the drawing's own time too.
            if (Module.voltwiseFinishFrames) presenter.finish();
          }
          cost.ms += performance.now() - t0;
          ++cost.frames;
          have = true;
        },
        // Places the picture in the free area (CSS pixels of the page) at whole device pixels;
        // draws again only when the canvas changed size.
        place(area) {
          const dpr = window.devicePixelRatio || 1;
          const r = pictureRect(Math.floor(area.width * dpr), Math.floor(area.height * dpr));
          const w = Math.max(r.w, 1), h = Math.max(r.h, 1);
          const resized = canvas.width !== w || canvas.height !== h;
          if (resized) {
            canvas.width = w;
            canvas.height = h;
          }
          const style = canvas.style;
          // A canvas pixel is a device pixel: the browser's compositor copies it unfiltered,
          // which costs it less than filtering.
          style.imageRendering = 'pixelated';
          style.position = 'fixed';
          style.left = `${area.left + r.x / dpr}px`;
          style.top = `${area.top + r.y / dpr}px`;
          style.width = `${w / dpr}px`;
          style.height = `${h / dpr}px`;
          if (have && resized) {
            presenter.draw();
            ++cost.drawn;
          }
        },
        read() {
          return { width: canvas.width, height: canvas.height, rgba: presenter.read() };
        },
        finish() { presenter.finish(); },
      };
    },
  };
})();
