// SPDX-License-Identifier: GPL-2.0-or-later
// The page's sound where its schedule has to be laid on the audio clock afresh: the page's
// main thread held (the schedule starts again from the present), the audio worklet stalled
// (Chromium's stream catches up after it, in a burst) and the audio context suspended for a
// while (the stream stands still and falls behind the page's clock, as when a device or a
// sound server stalls). Every tone still sounds, in order, for its length within a block (or
// longer, before a change that came late), by the worklet's own record of where it put each
// change.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { siteInChromium } from './support.mjs';

// The worklet renders the Web Audio API's quantum of 128 frames at a time.
const BLOCK_FRAMES = 128;
// Page times from the first origin: worklet stalls and suspensions of the context in the
// presents box's chirps and in the tune, and main-thread holds (longer than a stall of the
// schedule) in the title wave's chirps and in the tune, each as long as it says.
const DISTURBANCES = [
  { atMs: 2500, workletMs: 150 },
  { atMs: 3500, suspendedMs: 300 },
  { atMs: 5000, mainMs: 300 },
  { atMs: 9500, workletMs: 150 },
  { atMs: 10_500, suspendedMs: 300 },
  { atMs: 11_500, mainMs: 300 },
  { atMs: 12_700, workletMs: 60 },
];
const RUN_MS = 14_500;

const served = siteInChromium();

// The page with the worklet's reports collected as they come, beside what the page makes
// of them: each change's schedule time, pitch and sample, and the page's time it was due.
async function openPage(rateHz) {
  const page = await served.browser.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  page.errors = errors;
  await page.evaluateOnNewDocument(() => {
    window.worklet = { node: null, placed: [], dueMs: [], realignments: 0, lateChanges: 0 };
    const Node = window.AudioWorkletNode;
    window.AudioWorkletNode = class extends Node {
      constructor(...args) {
        super(...args);
        window.worklet.node = this;
        this.port.addEventListener('message', ({ data }) => {
          for (let index = 0; index < data.placed.length; index += 3) {
            window.worklet.placed.push(data.placed.slice(index, index + 3));
          }
          window.worklet.dueMs.push(...data.dueMs);
          window.worklet.realignments = data.realignments;
          window.worklet.lateChanges = data.lateChanges;
        });
      }
    };
  });
  // The page keeps its run's lists, and the worklet reports, only when asked (record).
  await page.goto(`${served.site.url}?${new URLSearchParams({ time: '21:07:42.35', rate: rateHz, record: '' })}`);
  await page.waitForFunction(() => window.introPage?.state === 'start');
  return page;
}

async function untilPageMs(page, ms) {
  await page.waitForFunction((at) => performance.now() - window.introPage.origins[0] >= at,
    { timeout: 60_000, polling: 5 }, ms);
}

async function disturb(page, { workletMs, mainMs, suspendedMs }) {
  await page.evaluate(async (stallMs, holdMs, suspendMs) => {
    if (stallMs) {
      window.worklet.node.port.postMessage({ kind: 'stall', ms: stallMs });
    }
    if (suspendMs) {
      const { context } = window.worklet.node;
      await context.suspend();
      await new Promise((resolve) => { setTimeout(resolve, suspendMs); });
      await context.resume();
    }
    const until = performance.now() + (holdMs ?? 0);
    while (performance.now() < until) {
      // The page's main thread stands still.
    }
  }, workletMs, mainMs, suspendedMs);
}

describe('the page\'s sound', () => {
  for (const rateHz of [44_100, 48_000]) {
    test(`at ${rateHz} Hz keeps every tone, in order and for its length, through a held ` +
      'main thread and a stalled audio worklet', async (t) => {
      const page = await openPage(rateHz);
      await page.keyboard.press('x');
      await page.waitForFunction(() => window.introPage.origins.length > 0);
      for (const disturbance of DISTURBANCES) {
        await untilPageMs(page, disturbance.atMs);
        await disturb(page, disturbance);
      }
      await untilPageMs(page, RUN_MS);
      await page.keyboard.press('k');
      await page.waitForFunction(() => window.introPage.state === 'ended' &&
        window.worklet.placed.length === window.introPage.tones.length, { timeout: 10_000 });
      const { record, worklet } = await page.evaluate(() => ({
        record: JSON.parse(JSON.stringify(window.introPage)),
        worklet: JSON.parse(JSON.stringify({ ...window.worklet, node: null })),
      }));

      assert.equal(record.audio, 'on', `no sound: ${record.audioNote}`);
      assert.equal(record.sampleRate, rateHz);
      // The holds started the schedule again, and the suspensions moved the stream's clock.
      assert.equal(record.origins.length, 3, 'a hold did not start the schedule again');
      assert.ok(worklet.realignments >= 2, `${worklet.realignments} realignments`);
      assert.deepEqual(worklet.placed.map(([ms, pitch]) => [ms, pitch]), record.tones);
      // A change that reaches the worklet after its sample was rendered (the stalled worklet
      // catches up before it takes the page's messages) can only lengthen the tone before
      // it: no tone is ever shorter than its length by more than a block.
      let worstFrames = 0;
      let lengthened = 0;
      for (let index = 0; index + 1 < worklet.placed.length; ++index) {
        const [ms, pitch, sample] = worklet.placed[index];
        const soundedFrames = worklet.placed[index + 1][2] - sample;
        const lengthFrames = ((worklet.dueMs[index + 1] - worklet.dueMs[index]) * rateHz) / 1000;
        assert.ok(soundedFrames >= 0, `the change at ${ms} ms came before the one before it`);
        if (pitch === 0) {
          continue;
        }
        assert.ok(soundedFrames >= lengthFrames - BLOCK_FRAMES,
          `the ${pitch} Hz tone at ${ms} ms sounded ${soundedFrames} frames for ${lengthFrames}`);
        if (soundedFrames > lengthFrames + BLOCK_FRAMES) {
          ++lengthened;
        } else {
          worstFrames = Math.max(worstFrames, Math.abs(soundedFrames - lengthFrames));
        }
      }
      assert.ok(lengthened <= worklet.lateChanges,
        `${lengthened} tones sounded longer than their lengths, ${worklet.lateChanges} changes late`);
      t.diagnostic(`${worklet.placed.length} changes, ${worklet.realignments} realignments, ` +
        `${worklet.lateChanges} late changes, ${lengthened} tones lengthened by them, the others ` +
        `off their lengths by ${worstFrames} frames at most`);
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  }
});
