// The suite's sharp-bilinear scaling (common/display/picture_scaling.cpp) in JavaScript, integer for
// integer, so that the canvas can be checked against a runner's shot scaled to the canvas's size.

// For each output pixel of one direction: the source pixels it covers and their weights in
// 256ths, rounded as running totals so that they add up to 256.
export function axisTaps(source, output) {
  const factor = Math.max(1, Math.floor(output / source));
  const enlarged = source * factor;
  const taps = [];
  for (let u = 0; u < output; ++u) {
    const a = u * enlarged, b = a + enlarged;
    const overlaps = [];
    for (let j = Math.floor(a / output); j * output < b; ++j) {
      const overlap = Math.min(b, (j + 1) * output) - Math.max(a, j * output);
      const s = Math.floor(j / factor);
      if (overlaps.length && overlaps[overlaps.length - 1][0] === s) overlaps[overlaps.length - 1][1] += overlap;
      else overlaps.push([s, overlap]);
    }
    let soFar = 0, given = 0;
    const here = [];
    for (const [s, overlap] of overlaps) {
      soFar += overlap;
      const total = Math.floor((soFar * 256 + Math.floor(enlarged / 2)) / enlarged);
      if (total > given) here.push([s, total - given]);
      given = total;
    }
    taps.push(here);
  }
  return taps;
}

// 640 x 350 colour indices and their [r, g, b] colours -> w x h RGB, three bytes a pixel.
export function scalePicture(indices, palette, w, h) {
  const tx = axisTaps(640, w), ty = axisTaps(350, h);
  const blend = (pairs, channel) => {
    let sum = 0;
    for (const [value, weight] of pairs) sum += value[channel] * weight;
    return (sum + 128) >> 8;
  };
  const rows = new Map();
  const row = (y) => {
    if (!rows.has(y)) {
      const line = [];
      for (let u = 0; u < w; ++u) {
        const pairs = tx[u].map(([x, weight]) => [palette[indices[y * 640 + x]], weight]);
        line.push(pairs.length === 1 ? pairs[0][0] : [0, 1, 2].map((c) => blend(pairs, c)));
      }
      rows.set(y, line);
    }
    return rows.get(y);
  };
  const out = new Uint8Array(w * h * 3);
  for (let v = 0; v < h; ++v) {
    const lines = ty[v].map(([y, weight]) => [row(y), weight]);
    for (let u = 0; u < w; ++u) {
      const pairs = lines.map(([line, weight]) => [line[u], weight]);
      const c = pairs.length === 1 ? pairs[0][0] : [0, 1, 2].map((k) => blend(pairs, k));
      out.set(c, (v * w + u) * 3);
    }
  }
  return out;
}
