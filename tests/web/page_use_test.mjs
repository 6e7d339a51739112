// SPDX-License-Identifier: GPL-2.0-or-later
// The page where people meet it in Chromium: opened from a file.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { after, before, describe, test } from 'node:test';
import { launchChromium, required, serveSite } from './support.mjs';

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
});
