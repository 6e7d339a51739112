// SPDX-License-Identifier: GPL-2.0-or-later
// The page in Debian's headless Chromium: what it shows, sounds and does with keys, beside
// the native capture tool's run with the same time of day, picture and keys.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import {
  canvasRgb, capture, differingPixels, openPage as openSitePage, pageEnded, pageRecord,
  readPngRgb, readTones, siteInChromium, temporaryDir,
} from './support.mjs';

const TIME_OF_DAY = '21:07:42.35';
const SCROLLER_FRAME_MS = 80;
const served = siteInChromium();
let scratch;

before(() => {
  scratch = temporaryDir();
});

after(() => {
  scratch?.remove();
});

// Each of these tests reads a run's lists, which the page keeps only when asked.
const openPage = (query) => openSitePage(served.browser, served.site.url, { record: '', ...query });

async function heldAt(page, ms) {
  await page.waitForFunction((at) => window.introPage.heldAt === at, { timeout: 60_000 }, ms);
}

const release = (page) => page.evaluate(() => window.introPage.release());

// A key pressed while the page holds the intro before it draws the screen of schedule time
// S comes after all the program took in at S (it looks at the keyboard before it draws):
// it is the capture tool's key at S + 1 ms.
const keyTimeOfHold = (state) => state.heldUntil + 1;

// The worklet reports what it placed a block or so after each change: the page's record at the first moment that the worklet has placed every change sent.
async function allPlaced(page) {
  const found = await page.waitForFunction(
    () => window.introPage.placed.length === window.introPage.tones.length &&
      JSON.stringify(window.introPage),
    { timeout: 10_000 });
  return JSON.parse(await found.jsonValue());
}

async function expectCanvasIs(page, pngPath, what) {
  const expected = readPngRgb(pngPath);
  const shown = await canvasRgb(page);
  assert.equal(shown.length, expected.rgb.length);
  const differing = differingPixels(shown, expected.rgb);
  assert.equal(differing.count, 0, `${what}: ${differing.count} pixels differ, the first at ` +
    JSON.stringify(differing.first));
}

// The changes placed are the capture tool's, in order, none late, and each tone sounded for
// its length within a block, by the worklet's own record of where each change took effect.
// A silence may be longer or shorter: the sound moves there when the audio clock moves.
// Where the schedule started again, the tone that sounded then went on until the next
// change came: longer by as much as the schedule's origin moved, and no other tone differs.
function expectPlacedAsCaptured(state, tones, t) {
  assert.equal(state.audio, 'on', `no sound: ${state.audioNote}`);
  assert.deepEqual(state.placed.map(([ms, pitch]) => [ms, pitch]), tones);
  assert.equal(state.lateChanges, 0, 'changes came after their samples were rendered');
  const BLOCK_SAMPLES = 128;
  const toSamples = (ms) => Math.round(ms * state.sampleRate / 1000);
  const originMoves = state.origins.slice(1).map((ms, index) => toSamples(ms - state.origins[index]));
  const wrong = [];
  for (let index = 0; index + 1 < state.placed.length; ++index) {
    const [ms, pitch, sample] = state.placed[index];
    const [nextMs, , nextSample] = state.placed[index + 1];
    const soundedSamples = nextSample - sample;
    const lengthSamples = toSamples(nextMs - ms);
    const off = (bySamples) => Math.abs(soundedSamples - lengthSamples - bySamples) > BLOCK_SAMPLES;
    if (soundedSamples < 0 || (pitch !== 0 && off(0))) {
      const move = originMoves.findIndex((moveSamples) => !off(moveSamples));
      if (move < 0 || soundedSamples < 0) {
        wrong.push({ ms, pitch, lengthSamples, soundedSamples });
      } else {
        originMoves.splice(move, 1);
      }
    }
  }
  t?.diagnostic(`${state.placed.length} changes placed at ${state.sampleRate} Hz, ` +
    `${state.realignments} realignments of the audio clock, ${state.origins.length} ` +
    'schedule origins');
  assert.deepEqual(wrong, [], 'tones that did not sound for their length');
}

// The capture tool's run with these options against the page's ended run (named for its
// files): the same exit code at the same time, the same last screen, the same tones, each
// placed as the tool lists it. Returns what the page's speaker placed.
async function expectEndedAsCaptured(page, state, name, exitCode, options) {
  const tonesPath = join(scratch.dir, `${name}.tones`);
  const lastLine = capture([...options, '--tones', tonesPath]);
  const [, toolExitCode, endMs] = /^exit (\d+) at (\d+)$/.exec(lastLine);
  assert.equal(state.exitCode, exitCode);
  assert.equal(toolExitCode, String(exitCode));
  assert.equal(state.endMs, Number(endMs));
  const tones = readTones(tonesPath);
  assert.deepEqual(state.tones, tones);
  const endPng = join(scratch.dir, `${name}-end.png`);
  capture([...options, '--png-at', `${endMs}:${endPng}`]);
  await expectCanvasIs(page, endPng, 'the end');
  const placed = await allPlaced(page);
  expectPlacedAsCaptured(placed, tones);
  return placed;
}

describe('the page', () => {
  test('opens on the start screen, and neither sounds nor runs before a key', async () => {
    const page = await openPage({ time: TIME_OF_DAY });
    const shown = await canvasRgb(page);
    const state = await pageRecord(page);
    assert.deepEqual([state.tones, state.origins], [[], []]);
    // White text on black, on row 13 (scan lines 192..207) alone.
    const litRows = new Set();
    for (let index = 0; index < shown.length; index += 3) {
      if (shown[index] !== 0 || shown[index + 1] !== 0 || shown[index + 2] !== 0) {
        assert.deepEqual([...shown.subarray(index, index + 3)], [255, 255, 255]);
        litRows.add(Math.floor(index / 3 / 720));
      }
    }
    assert.ok(Math.min(...litRows) >= 192 && Math.max(...litRows) <= 207, [...litRows].join());
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('shows the renderer\'s image of each moment of the opening and the main show', async () => {
    const momentsMs = [400, 1500, 3000, 5600, 6800, 7300, 8000, 15_000];
    const args = ['--time-of-day', TIME_OF_DAY, '--until', '15100'];
    for (const ms of momentsMs) {
      args.push('--png-at', `${ms}:${join(scratch.dir, `moment-${ms}.png`)}`);
    }
    capture(args);
    const page = await openPage({ time: TIME_OF_DAY, hold: momentsMs.join(',') });
    // The key that starts the page is the page's: were it the intro's, the title wave
    // would end at once and the main show would come early.
    await page.keyboard.press('x');
    for (const ms of momentsMs) {
      await heldAt(page, ms);
      await expectCanvasIs(page, join(scratch.dir, `moment-${ms}.png`), `at ${ms} ms`);
      if (ms === 8000) {
        // Alt+Enter is the page's full screen, no key of the intro's.
        await page.keyboard.down('Alt');
        await page.keyboard.press('Enter');
        await page.keyboard.up('Alt');
      }
      await release(page);
    }
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('a key ends the intro with exit code 0 after the tune step and the curtain wipe, ' +
    'and the worklet placed each tone as the capture tool lists it', async () => {
    const page = await openPage({ time: TIME_OF_DAY, picture: '2', hold: '12000' });
    await page.click('#stage');
    await heldAt(page, 12_000);
    await page.keyboard.press('k');
    const keyMs = keyTimeOfHold(await pageRecord(page));
    // Held well past a stall: the schedule starts again from the present, and the run is
    // the same run all the same.
    await new Promise((resolve) => { setTimeout(resolve, 300); });
    await release(page);
    const state = await pageEnded(page);
    assert.equal(state.origins.length, 2, 'the schedule did not start again after the stall');

    await expectEndedAsCaptured(page, state, 'key', 0,
      ['--time-of-day', TIME_OF_DAY, '--picture', '2', '--key-at', String(keyMs)]);
    // At most a tune step to finish, then the curtain's 25 steps of 20 ms.
    assert.ok(state.endMs - keyMs >= 500 && state.endMs - keyMs <= 580);
    assert.match(await page.$eval('#status', (e) => e.textContent), /exit code 0\b/);
    assert.equal(await page.$eval('#again', (e) => e.hidden), false);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('Ctrl-C ends the intro with exit code 255 where it stands, at 48 kHz too', async () => {
    const page = await openPage({ time: TIME_OF_DAY, rate: '48000', hold: '3000' });
    await page.keyboard.press('Enter');
    await heldAt(page, 3000);
    await page.keyboard.down('Control');
    await page.keyboard.press('c');
    await page.keyboard.up('Control');
    const breakMs = keyTimeOfHold(await pageRecord(page));
    await release(page);
    const state = await pageEnded(page);

    const placed = await expectEndedAsCaptured(page, state, 'break', 255,
      ['--time-of-day', TIME_OF_DAY, '--break-at', String(breakMs)]);
    assert.equal(placed.sampleRate, 48_000);
    assert.match(await page.$eval('#status', (e) => e.textContent), /exit code 255\b/);
    // Played again: a fresh run, whose speaker places its changes again.
    await page.click('#again');
    await page.waitForFunction(() => window.introPage.state === 'running' &&
      window.introPage.placed.length > 20, { timeout: 10_000 });
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('runs silent where audio cannot start, and says so once', async () => {
    // No audio context runs at 1 kHz: the browser refuses to make one.
    const page = await openPage({ time: TIME_OF_DAY, rate: '1000', hold: '3000' });
    await page.keyboard.press('Enter');
    await heldAt(page, 3000);
    const state = await pageRecord(page);
    assert.equal(state.audio, 'off');
    assert.ok(state.tones.length > 0 && state.placed.length === 0);
    assert.match(await page.$eval('#note', (e) => e.textContent), /^No sound: .+\.$/);
    await release(page);
    await page.keyboard.press('x');
    assert.equal((await pageEnded(page)).exitCode, 0);
    await page.click('#again');
    await page.waitForFunction(() => window.introPage.state === 'running');
    assert.equal((await pageRecord(page)).audio, 'off', 'a second try at the sound');
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('keeps time: over 30 s every frame is shown within a frame of its schedule time',
    async (t) => {
      const page = await openPage({ time: TIME_OF_DAY });
      await page.click('#stage');
      await page.waitForFunction(
        () => performance.now() - window.introPage.origins[0] > 30_000, { timeout: 60_000 });
      const state = await pageRecord(page);
      assert.equal(state.origins.length, 1, 'the schedule started again: the page fell behind');
      const lateMs = state.shown.map(([, late]) => late).sort((a, b) => a - b);
      t.diagnostic(`${lateMs.length} screens shown, late by ${lateMs[lateMs.length >> 1].toFixed(1)} ms ` +
        `in the median and ${lateMs.at(-1).toFixed(1)} ms at most`);
      assert.ok(lateMs.at(-1) < SCROLLER_FRAME_MS, `a frame was shown ${lateMs.at(-1)} ms late`);
      assert.ok(state.shown.at(-1)[0] > 29_000, `the schedule stands at ${state.shown.at(-1)[0]} ms`);
      // The run goes on: its tones so far are the capture tool's up to the last one sent.
      const placed = await allPlaced(page);
      const tonesPath = join(scratch.dir, 'timing.tones');
      capture(['--time-of-day', TIME_OF_DAY, '--until', String(placed.tones.at(-1)[0] + 1),
        '--tones', tonesPath]);
      const tones = readTones(tonesPath).filter(([ms]) => ms <= placed.tones.at(-1)[0]);
      expectPlacedAsCaptured(placed, tones, t);
      assert.deepEqual(page.errors, []);
      await page.close();
    });
});
