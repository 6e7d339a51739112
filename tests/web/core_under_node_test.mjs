// SPDX-License-Identifier: GPL-2.0-or-later
// The capture tool compiled to wasm, under node, beside the native one: the same run gives
// the same screens, tones, sound and end.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { required, temporaryDir } from './support.mjs';

let scratch;
before(() => { scratch = temporaryDir(); });
after(() => scratch.remove());

// Each run: its options, and the moments whose screens are dumped (up to its end).
const RUNS = [
  { name: 'key in the scroller', options: ['--time-of-day', '08:15:00.00', '--key-at', '12000'],
    dumpsMs: [350, 2500, 5000, 6900, 7500, 12000, 12500] },
  { name: 'key in the opening', options: ['--time-of-day', '23:59:59.99', '--key-at', '4000', '--key', '13'],
    dumpsMs: [4000, 5700] },
  { name: 'Ctrl-Break in the presents box', options: ['--time-of-day', '00:00:00.00', '--break-at', '2500'],
    dumpsMs: [1000, 2500] },
  { name: 'picture one, stopped', options: ['--time-of-day', '12:00:00.00', '--picture', '1', '--until', '9000'],
    dumpsMs: [9000] },
  { name: 'picture two, stopped', options: ['--time-of-day', '12:00:00.00', '--picture', '2', '--until', '31000'],
    dumpsMs: [9000, 31000] },
];

// Each run writes into a folder of its own: the wasm build's C library makes its files
// with no permission bits, which the next run could not write over.
let runs = 0;
function runCapture(command, run) {
  const dir = join(scratch.dir, String(++runs));
  mkdirSync(dir);
  const args = [...run.options, '--tones', join(dir, 'tones'), '--wav', join(dir, 'wav')];
  for (const ms of run.dumpsMs) {
    args.push('--dump-at', `${ms}:${join(dir, `dump-${ms}`)}`);
  }
  const [program, ...before] = command;
  const lastLine = execFileSync(program, [...before, ...args], { encoding: 'utf8' }).trim()
    .split('\n').pop();
  const files = ['tones', 'wav', ...run.dumpsMs.map((ms) => `dump-${ms}`)];
  return { lastLine, files: Object.fromEntries(files.map((f) => [f, readFileSync(join(dir, f))])) };
}

for (const run of RUNS) {
  test(`under node as natively: ${run.name}`, () => {
    const native = runCapture([required('INTRO_CAPTURE')], run);
    const wasm = runCapture(['node', required('INTRO_WASM_CAPTURE')], run);
    assert.equal(wasm.lastLine, native.lastLine);
    assert.match(native.lastLine, /^(exit \d+|stopped) at \d+$/);
    for (const [file, bytes] of Object.entries(native.files)) {
      assert.ok(bytes.length > 0, file);
      assert.ok(wasm.files[file].equals(bytes), `${file} differs`);
    }
  });
}
