// Compares two PNG frames of the same size (the desktop's and the page's):
//   node compare-frames.js DESKTOP.png PAGE.png
// A pixel differs when a channel differs by more than 24 levels; a pixel is
// lit when a channel is above 24. The frames match when at most 1 % of all
// pixels differ AND at most a quarter of the desktop's lit pixels differ (so
// that a page that draws nothing, or little, or another system, does not
// pass on a mostly black frame). Prints the figures; exits 0 on a match,
// 1 otherwise, 2 when a file is no PNG it can read.
'use strict';
const fs = require('fs');
const zlib = require('zlib');

function readPng(path) {
  const data = fs.readFileSync(path);
  if (data.readUInt32BE(0) !== 0x89504e47) throw new Error(path + ': not a PNG');
  let at = 8, width = 0, height = 0, depth = 0, type = 0, interlace = 0;
  const chunks = [];
  while (at < data.length) {
    const length = data.readUInt32BE(at);
    const name = data.toString('latin1', at + 4, at + 8);
    const body = data.subarray(at + 8, at + 8 + length);
    if (name === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      depth = body[8];
      type = body[9];
      interlace = body[12];
    } else if (name === 'IDAT') {
      chunks.push(body);
    } else if (name === 'IEND') {
      break;
    }
    at += 12 + length;
  }
  const channels = {2: 3, 6: 4}[type];
  if (depth !== 8 || !channels || interlace !== 0) throw new Error(path + ': not an 8-bit RGB(A) PNG');
  const raw = zlib.inflateSync(Buffer.concat(chunks));
  const stride = width * channels;
  const pixels = Buffer.alloc(width * height * 3);
  let previous = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? line[i - channels] : 0;
      const b = previous[i];
      const c = i >= channels ? previous[i - channels] : 0;
      let p = 0;
      if (filter === 1) p = a;
      else if (filter === 2) p = b;
      else if (filter === 3) p = (a + b) >> 1;
      else if (filter === 4) {
        const e = a + b - c, pa = Math.abs(e - a), pb = Math.abs(e - b), pc = Math.abs(e - c);
        p = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      line[i] = (line[i] + p) & 255;
    }
    for (let x = 0; x < width; ++x)
      for (let k = 0; k < 3; ++k) pixels[(y * width + x) * 3 + k] = line[x * channels + k];
    previous = line;
  }
  return {width, height, pixels};
}

let desktop, page;
try {
  desktop = readPng(process.argv[2]);
  page = readPng(process.argv[3]);
} catch (e) {
  console.log('compare: ' + e.message);
  process.exit(2);
}
if (desktop.width !== page.width || desktop.height !== page.height) {
  console.log(`compare: sizes differ (${desktop.width}x${desktop.height} and ${page.width}x${page.height})`);
  process.exit(1);
}
const total = desktop.width * desktop.height;
let differing = 0, lit = 0, litDiffering = 0;
for (let i = 0; i < total; ++i) {
  let differs = false, on = false;
  for (let k = 0; k < 3; ++k) {
    const d = desktop.pixels[i * 3 + k], p = page.pixels[i * 3 + k];
    if (Math.abs(d - p) > 24) differs = true;
    if (d > 24) on = true;
  }
  if (differs) ++differing;
  if (on) ++lit;
  if (on && differs) ++litDiffering;
}
const share = (100 * differing) / total;
const litShare = lit > 0 ? (100 * litDiffering) / lit : 100;
const match = differing <= total / 100 && lit > 0 && litDiffering <= lit / 4;
console.log(`${match ? 'match' : 'differ'}: ${differing} of ${total} pixels differ (${share.toFixed(2)} %), ` +
            `${litDiffering} of the desktop's ${lit} lit (${litShare.toFixed(1)} %)`);
process.exit(match ? 0 : 1);
