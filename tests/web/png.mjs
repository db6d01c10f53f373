// Reading and writing the 8-bit palette PNGs the headless runner writes.
import zlib from 'node:zlib';

const kSignature = Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]);

function paeth(a, b, c) {
  const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// The chunks of a PNG: its header, its palette (if any) and its image data, inflated.
function readChunks(bytes) {
  if (!bytes.subarray(0, 8).equals(kSignature)) throw new Error('not a PNG');
  let pos = 8, ihdr = null, plte = null;
  const idat = [];
  while (pos < bytes.length) {
    const length = bytes.readUInt32BE(pos), type = bytes.toString('latin1', pos + 4, pos + 8);
    const data = bytes.subarray(pos + 8, pos + 8 + length);
    pos += 12 + length;
    if (type === 'IHDR') ihdr = data;
    else if (type === 'PLTE') plte = data;
    else if (type === 'IDAT') idat.push(data);
    else if (type === 'IEND') break;
  }
  if (!ihdr) throw new Error('a PNG without a header');
  return { width: ihdr.readUInt32BE(0), height: ihdr.readUInt32BE(4), ihdr, plte,
    raw: zlib.inflateSync(Buffer.concat(idat)) };
}

// Undoes the rows' filters: calls row(y, line) with each row's `stride` bytes, `bpp` bytes a pixel.
function unfilter(raw, height, stride, bpp, row) {
  let prev = new Uint8Array(stride), line = new Uint8Array(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)], src = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; ++i) {
      const a = i >= bpp ? line[i - bpp] : 0, b = prev[i], c = i >= bpp ? prev[i - bpp] : 0;
      const pred = [0, a, b, (a + b) >> 1, paeth(a, b, c)][filter];
      if (pred === undefined) throw new Error(`bad filter ${filter} in row ${y}`);
      line[i] = (src[i] + pred) & 255;
    }
    row(y, line);
    [prev, line] = [line, prev];
  }
}

// -> { width, height, indices: Uint8Array, palette: [[r, g, b], ...] }
export function readPalettePng(bytes) {
  const { width, height, ihdr, plte, raw } = readChunks(bytes);
  if (ihdr[8] !== 8 || ihdr[9] !== 3 || ihdr[12] !== 0) throw new Error('not an 8-bit palette PNG');
  const palette = [];
  for (let i = 0; plte && i + 2 < plte.length; i += 3) palette.push([plte[i], plte[i + 1], plte[i + 2]]);
  const indices = new Uint8Array(width * height);
  unfilter(raw, height, width, 1, (y, line) => indices.set(line, y * width));
  return { width, height, indices, palette };
}

function crc32(buf) {
  let c = ~0;
  for (const byte of buf) {
    c ^= byte;
    for (let k = 0; k < 8; ++k) c = (c >>> 1) ^ (0xedb88320 & -(c & 1));
  }
  return ~c >>> 0;
}

function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'latin1');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}

export function writePalettePng(width, height, indices, palette) {
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr[8] = 8;
  ihdr[9] = 3;
  const raw = Buffer.alloc(height * (width + 1));
  for (let y = 0; y < height; ++y) raw.set(indices.subarray(y * width, (y + 1) * width), y * (width + 1) + 1);
  return Buffer.concat([
    kSignature, chunk('IHDR', ihdr), chunk('PLTE', Buffer.from(palette.flat())),
    chunk('IDAT', zlib.deflateSync(raw)), chunk('IEND', Buffer.alloc(0)),
  ]);
}

// An 8-bit RGB or RGBA PNG (a browser's canvas, the window's F12) -> { width, height, rgb }
// with three bytes a pixel.
export function readRgbPng(bytes) {
  const { width, height, ihdr, raw } = readChunks(bytes);
  const channels = { 2: 3, 6: 4 }[ihdr[9]];
  if (ihdr[8] !== 8 || !channels || ihdr[12] !== 0) throw new Error('not an 8-bit RGB(A) PNG');
  const rgb = new Uint8Array(width * height * 3);
  unfilter(raw, height, width * channels, channels, (y, line) => {
    for (let x = 0; x < width; ++x) rgb.set(line.subarray(x * channels, x * channels + 3), (y * width + x) * 3);
  });
  return { width, height, rgb };
}
