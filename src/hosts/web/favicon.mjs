#!/usr/bin/env node
// SPDX-License-Identifier: GPL-2.0-or-later
// Packs PNG images into an icon file, favicon.ico, as browsers ask a site for it: each
// image whole, as ICO files may hold them since Windows Vista.
//
// Usage: favicon.mjs OUTPUT PNG...
import { readFileSync, renameSync, writeFileSync } from 'node:fs';

const [output, ...inputs] = process.argv.slice(2);
if (!output || inputs.length === 0) {
  console.error('usage: favicon.mjs OUTPUT PNG...');
  process.exit(2);
}
const HEADER_BYTES = 6;
const ENTRY_BYTES = 16;
const images = inputs.map((path) => readFileSync(path));
const header = Buffer.alloc(HEADER_BYTES + ENTRY_BYTES * images.length);
header.writeUInt16LE(1, 2); // an icon, not a cursor
header.writeUInt16LE(images.length, 4);
let offset = header.length;
images.forEach((png, index) => {
  // The PNG's IHDR chunk holds its width and height; the entry holds 0 for 256.
  const widthPx = png.readUInt32BE(16);
  const heightPx = png.readUInt32BE(20);
  const entry = HEADER_BYTES + ENTRY_BYTES * index;
  header.writeUInt8(widthPx & 0xff, entry);
  header.writeUInt8(heightPx & 0xff, entry + 1);
  header.writeUInt16LE(1, entry + 4); // colour planes
  header.writeUInt16LE(32, entry + 6); // bits a pixel
  header.writeUInt32LE(png.length, entry + 8);
  header.writeUInt32LE(offset, entry + 12);
  offset += png.length;
});
// Written beside the output and moved into place, so that a failure leaves no half file.
writeFileSync(`${output}.part`, Buffer.concat([header, ...images]));
renameSync(`${output}.part`, output);
