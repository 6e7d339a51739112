#!/usr/bin/env node
// SPDX-License-Identifier: GPL-2.0-or-later
// What the worklet's speaker costs as it starts: the first speaker of a fresh instance of
// speaker.wasm makes the band-limited step's table, a second one does not. Each rate in a
// fresh instance, as the worklet makes one; the module compiled once, as the page does.
//
// Usage: speaker_start.mjs SPEAKER_WASM
import { readFileSync } from 'node:fs';

const RUNS = 20;
const module = new WebAssembly.Module(readFileSync(process.argv[2]));
const imports = {};
for (const { module: from, name } of WebAssembly.Module.imports(module)) {
  imports[from] = imports[from] || {};
  imports[from][name] = () => {
    throw new Error(`speaker module stopped in ${name}`);
  };
}

function timed(action) {
  const startMs = performance.now();
  action();
  return performance.now() - startMs;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
for (const rateHz of [44100, 48000]) {
  const firstMs = [];
  const secondMs = [];
  for (let run = 0; run < RUNS; ++run) {
    const x = new WebAssembly.Instance(module, imports).exports;
    x._initialize();
    firstMs.push(timed(() => x.speaker_create(rateHz, 0)));
    secondMs.push(timed(() => x.speaker_create(rateHz, 0)));
  }
  console.log(`${rateHz} Hz, ${RUNS} fresh instances: first speaker (with the table) ` +
    `${firstMs[0].toFixed(2)} ms in the first instance, median ${median(firstMs).toFixed(2)} ms, ` +
    `most ${Math.max(...firstMs).toFixed(2)} ms; a second speaker ${median(secondMs).toFixed(3)} ms`);
}
