// SPDX-License-Identifier: GPL-2.0-or-later
// The core compiled to wasm, run under node, beside the native capture tool: the same run
// shows the same screens, sounds the same tones and ends the same way.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { readTones, required, temporaryDir } from './support.mjs';

let scratch;
before(() => { scratch = temporaryDir(); });
after(() => scratch.remove());

// Each run: its options, and the moments whose screens are compared (up to its end).
const RUNS = [
  { name: 'key in the scroller', options: ['--time-of-day', '08:15:00.00', '--key-at', '12000'],
    screensMs: [0, 350, 2500, 5000, 6900, 7500, 12000, 12573] },
  { name: 'Enter in the opening', options: ['--time-of-day', '23:59:59.99', '--key-at', '4000', '--key', '13'],
    screensMs: [4000, 5700] },
  { name: 'Ctrl-Break in the presents box', options: ['--time-of-day', '00:00:00.00', '--break-at', '2500'],
    screensMs: [1000, 2520] },
  { name: 'picture one, stopped', options: ['--time-of-day', '12:00:00.00', '--picture', '1', '--until', '9000'],
    screensMs: [9000] },
  { name: 'picture two, stopped in the second pass', options: ['--time-of-day', '12:00:00.00', '--picture', '2', '--until', '31000'],
    screensMs: [9000, 31000] },
];

for (const run of RUNS) {
  test(`under node as natively: ${run.name}`, () => {
    const dir = join(scratch.dir, run.name.replaceAll(' ', '-'));
    const args = [...run.options, '--tones', `${dir}.tones`];
    for (const ms of run.screensMs) {
      args.push('--dump-at', `${ms}:${dir}-${ms}.dump`);
    }
    const nativeEnd = execFileSync(required('INTRO_CAPTURE'), args, { encoding: 'utf8' }).trim()
      .split('\n').pop();

    const wasmArgs = [...run.options, ...run.screensMs.flatMap((ms) => ['--at', String(ms)])];
    const wasm = JSON.parse(execFileSync('node', [required('INTRO_WASM_RUN'), ...wasmArgs],
      { encoding: 'utf8', maxBuffer: 64 << 20 }));

    assert.equal(`${wasm.end.startsWith('exit') ? `exit ${wasm.exitCode} at` : 'stopped at'} ` +
      wasm.end.split(' ')[1], nativeEnd);
    assert.deepEqual(wasm.tones, readTones(`${dir}.tones`));
    run.screensMs.forEach((ms, index) => {
      assert.equal(wasm.screens[index], readFileSync(`${dir}-${ms}.dump`).toString('hex'),
        `the screen at ${ms} ms`);
    });
  });
}
