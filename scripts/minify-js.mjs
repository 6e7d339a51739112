#!/usr/bin/env node
// SPDX-License-Identifier: GPL-2.0-or-later
// Minifies a script of the web page with Debian's terser (node-terser), whose modules node
// finds through NODE_PATH: names shortened and dead code dropped, the licence line kept.
// Each of the page's scripts is an ES module (the worklet's too, as the browser loads it):
// only what it exports keeps its name.
//
// Usage: minify-js.mjs INPUT OUTPUT (OUTPUT may be INPUT)
import { readFileSync, renameSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';

const [input, output] = process.argv.slice(2);
if (!input || !output) {
  console.error('usage: minify-js.mjs INPUT OUTPUT');
  process.exit(2);
}
const { minify } = createRequire(import.meta.url)('terser');
const result = await minify(readFileSync(input, 'utf8'), {
  module: true,
  compress: true,
  mangle: true,
  format: { comments: /SPDX-License-Identifier/ },
});
// Written beside the output and moved into place, so that a failure leaves no half file.
writeFileSync(`${output}.part`, result.code);
renameSync(`${output}.part`, output);
