// SPDX-License-Identifier: GPL-2.0-or-later
// The page where people meet it in Chromium: opened from a file, loaded as a browser loads
// it, given an address a test would not write.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { describe, test } from 'node:test';
import { openPage, pageEnded, pageRecord, required, siteInChromium } from './support.mjs';

const served = siteInChromium();

describe('the page where people meet it', () => {
  test('opened from a file, it says it must be served and how', async () => {
    const page = await served.browser.newPage();
    const siteDir = required('INTRO_SITE_DIR');
    await page.goto(pathToFileURL(join(siteDir, 'index.html')).href);
    const said = await page.waitForFunction(
      () => document.getElementById('status').textContent, { timeout: 10_000 });
    const text = await said.jsonValue();
    assert.match(text, /must be served/);
    // The command names the page's own folder, quoted for the shell.
    assert.ok(text.includes(`python3 -m http.server -b 127.0.0.1 -d '${siteDir}' 8000`), text);
    await page.close();
  });

  test('loads with no request refused, its icon among them', async () => {
    const page = await served.browser.newPage();
    const refused = [];
    page.on('response', (response) => {
      if (response.status() >= 400) {
        refused.push(`${response.url()} ${response.status()}`);
      }
    });
    const icon = page.waitForResponse((response) =>
      new URL(response.url()).pathname === '/favicon.ico');
    await page.goto(served.site.url);
    await page.waitForFunction(() => window.introPage?.state === 'start');
    const iconResponse = await icon;
    assert.deepEqual(refused, []);
    assert.match(iconResponse.headers()['content-type'], /^image\//);
    await page.close();
  });

  test('ignores a malformed test parameter, says which, and runs', async () => {
    for (const parameter of ['hold=abc', 'time=25:00:00.00', 'picture=3', 'rate=fast']) {
      const [name, value] = parameter.split('=');
      const page = await openPage(served.browser, served.site.url, { [name]: value });
      const note = await page.$eval('#note', (e) => e.textContent);
      assert.ok(note.includes(`?${parameter}`), note);
      await page.keyboard.press('Enter');
      // The show runs: it draws screen after screen, held nowhere.
      await page.waitForFunction(() => window.introPage.lastShownMs > 500, { timeout: 10_000 });
      const state = await pageRecord(page);
      assert.equal(state.heldAt, null, parameter);
      assert.deepEqual(page.errors, [], parameter);
      await page.close();
    }
  });

  // The keyboard is quiet this long after a storm or a held key before a key starts the show
  // again: a little more than the page waits for.
  const QUIET_MS = 700;

  // How often the show has started again since this was called: each start hides the
  // button to play again.
  const countStarts = (page) => page.evaluate(() => {
    const again = document.getElementById('again');
    window.startsSeen = 0;
    new MutationObserver(() => {
      window.startsSeen += again.hidden ? 1 : 0;
    }).observe(again, { attributes: true });
  });
  const startsSeen = (page) => page.evaluate(() => window.startsSeen);
  const pause = (ms) => new Promise((resolve) => { setTimeout(resolve, ms); });

  // Key presses, Enter, Space and a letter in turn, in bursts.
  async function keyStorm(page, count) {
    const keys = [['Enter', 'Enter', 13, '\r'], [' ', 'Space', 32, ' '], ['k', 'KeyK', 75, 'k']];
    const BURSTS = 100;
    const cdp = await page.createCDPSession();
    for (let index = 0; index < count;) {
      const sent = [];
      for (const end = index + count / BURSTS; index < end; ++index) {
        const [key, code, windowsVirtualKeyCode, text] = keys[index % keys.length];
        sent.push(cdp.send('Input.dispatchKeyEvent',
          { type: 'keyDown', key, code, windowsVirtualKeyCode, text }));
        sent.push(cdp.send('Input.dispatchKeyEvent',
          { type: 'keyUp', key, code, windowsVirtualKeyCode }));
      }
      await Promise.all([...sent, pause(10)]);
    }
    await cdp.detach();
  }

  async function running(page) {
    await page.waitForFunction(() => window.introPage.state === 'running' &&
      window.introPage.lastShownMs > 100, { timeout: 10_000 });
  }

  // A key in the opening ends the show only at the scroller's first frame: the keys here
  // come in the scroller, where the show ends at once.
  async function inScroller(page) {
    await page.waitForFunction(() => window.introPage.lastShownMs > 8000, { timeout: 20_000 });
  }

  test('a storm of keys ends the show and starts no other; a key once it is quiet does',
    async () => {
      const page = await openPage(served.browser, served.site.url, {});
      await page.keyboard.press('x');
      await inScroller(page);
      await countStarts(page);
      // The browser takes a storm's keys before its timers: the show ends after the first
      // half, and the second comes at its end screen, the button to play again in focus.
      await keyStorm(page, 5000);
      assert.equal((await pageEnded(page)).exitCode, 0);
      assert.equal(await page.evaluate(() => document.activeElement.id), 'again');
      await keyStorm(page, 5000);
      await pause(100);
      assert.deepEqual([(await pageRecord(page)).state, await startsSeen(page)], ['ended', 0]);
      await pause(QUIET_MS);
      await page.keyboard.press('Enter');
      await running(page);
      assert.deepEqual(page.errors, []);
      await page.close();
    });

  test('Enter or Space held for 1.5 s ends the show, and the held key starts no other',
    async () => {
      for (const key of ['Enter', ' ']) {
        const page = await openPage(served.browser, served.site.url, {});
        await page.keyboard.press('x');
        await inScroller(page);
        await countStarts(page);
        // The first press, then the auto-repeat at 30 a second.
        for (let heldMs = 0; heldMs < 1500; heldMs += 33) {
          await page.keyboard.down(key);
          await pause(33);
        }
        await page.keyboard.up(key);
        await pause(100);
        const state = await pageRecord(page);
        assert.deepEqual([state.state, await startsSeen(page)], ['ended', 0], `held ${key}`);
        await pause(QUIET_MS);
        await page.keyboard.press(key);
        await running(page);
        assert.deepEqual(page.errors, []);
        await page.close();
      }
    });

  // The canvas on the page as it stands: inside the window above the controls, 4:3, and at
  // least four fifths of the largest that fits (it keeps whole rows).
  async function expectScreenFits(page, what) {
    // What the page does as the window changes is done by the next frame's.
    await page.evaluate(() => new Promise((resolve) => {
      requestAnimationFrame(() => requestAnimationFrame(resolve));
    }));
    const fit = await page.evaluate(() => {
      const box = (id) => {
        const rect = document.getElementById(id).getBoundingClientRect();
        return [rect.left, rect.top, rect.right, rect.bottom];
      };
      return { canvas: box('screen'), stage: box('stage'), bar: box('bar'),
        width: innerWidth, height: innerHeight };
    });
    const said = `${what}: ${JSON.stringify(fit)}`;
    const [left, top, right, bottom] = fit.canvas;
    assert.ok(left >= 0 && top >= 0 && right <= fit.width && bottom <= fit.bar[1], said);
    assert.ok(fit.bar[3] <= fit.height, `the controls below the screen, ${said}`);
    assert.ok(Math.abs((right - left) / (bottom - top) - 4 / 3) < 0.01, said);
    const [stageLeft, stageTop, stageRight, stageBottom] = fit.stage;
    const largestWidth = Math.min(stageRight - stageLeft, (stageBottom - stageTop) * 4 / 3);
    assert.ok(right - left >= 0.8 * largestWidth, said);
    assert.ok(largestWidth >= 0.75 * Math.min(fit.width, fit.height * 4 / 3), said);
  }

  test('on a phone, the picture fits either way up, a tap starts the show and one ends it',
    async () => {
      const upright = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true,
        hasTouch: true };
      const sideways = { ...upright, width: upright.height, height: upright.width };
      const page = await openPage(served.browser, served.site.url, {}, upright);
      await expectScreenFits(page, 'upright');
      const tapScreen = async () => {
        const box = await (await page.$('#screen')).boundingBox();
        await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
      };
      await tapScreen();
      await running(page);
      await page.setViewport(sideways);
      await expectScreenFits(page, 'turned');
      await tapScreen();
      assert.equal((await pageEnded(page)).exitCode, 0);
      // The end's lines below the screen take more room.
      await page.setViewport(upright);
      await expectScreenFits(page, 'upright at the end');
      assert.deepEqual(page.errors, []);
      await page.close();
    });
});
