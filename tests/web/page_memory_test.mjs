// SPDX-License-Identifier: GPL-2.0-or-later
// The page left open, as a user leaves it, in Chromium: its JavaScript heap over minutes of
// the show. It runs apart from the other page tests, which it would hold up.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { openPage, pageShown, siteInChromium } from './support.mjs';

// Three minutes of the show, measured from the scroller's first pass on: the heap the page
// had then may grow by no more than a page's records of a few seconds.
const RUN_MS = 180_000;
const FROM_MS = 20_000;
const MOST_GROWTH_BYTES = 128 * 1024;

const served = siteInChromium();

test('the page keeps its heap over minutes of the show', { timeout: RUN_MS + 60_000 },
  async (t) => {
    const page = await openPage(served.browser, served.site.url, {});
    const cdp = await page.createCDPSession();
    const heapBytes = async () => {
      await cdp.send('HeapProfiler.collectGarbage');
      return (await cdp.send('Runtime.getHeapUsage')).usedSize;
    };
    await page.keyboard.press('Enter');
    await pageShown(page, FROM_MS);
    const fromBytes = await heapBytes();
    await pageShown(page, RUN_MS);
    const toBytes = await heapBytes();
    const state = await page.evaluate(() => window.introPage.state);
    t.diagnostic(`heap ${fromBytes} bytes at ${FROM_MS} ms of the show, ${toBytes} at ${RUN_MS} ms`);
    assert.equal(state, 'running');
    assert.ok(toBytes - fromBytes <= MOST_GROWTH_BYTES,
      `the heap grew by ${toBytes - fromBytes} bytes`);
    await page.close();
  });
