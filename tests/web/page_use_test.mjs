// SPDX-License-Identifier: GPL-2.0-or-later
// The page where people meet it in Chromium: opened from a file, loaded as a browser loads
// it, given an address a test would not write.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { after, before, describe, test } from 'node:test';
import { launchChromium, openPage, pageRecord, required, serveSite } from './support.mjs';

let site;
let browser;

before(async () => {
  site = await serveSite(required('INTRO_SITE_DIR'));
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  site?.close();
});

describe('the page where people meet it', () => {
  test('opened from a file, it says it must be served and how', async () => {
    const page = await browser.newPage();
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
    const page = await browser.newPage();
    const refused = [];
    page.on('response', (response) => {
      if (response.status() >= 400) {
        refused.push(`${response.url()} ${response.status()}`);
      }
    });
    const icon = page.waitForResponse((response) =>
      new URL(response.url()).pathname === '/favicon.ico');
    await page.goto(site.url);
    await page.waitForFunction(() => window.introPage?.state === 'start');
    const iconResponse = await icon;
    assert.deepEqual(refused, []);
    assert.match(iconResponse.headers()['content-type'], /^image\//);
    await page.close();
  });

  test('ignores a malformed test parameter, says which, and runs', async () => {
    for (const parameter of ['hold=abc', 'time=25:00:00.00', 'picture=3', 'rate=fast']) {
      const [name, value] = parameter.split('=');
      const page = await openPage(browser, site.url, { [name]: value });
      const note = await page.$eval('#note', (e) => e.textContent);
      assert.ok(note.includes(`?${parameter}`), note);
      await page.keyboard.press('Enter');
      // The show runs: it draws screen after screen, held nowhere.
      await page.waitForFunction(() => window.introPage.shown.length > 10, { timeout: 10_000 });
      const state = await pageRecord(page);
      assert.equal(state.heldAt, null, parameter);
      assert.deepEqual(page.errors, [], parameter);
      await page.close();
    }
  });
});
