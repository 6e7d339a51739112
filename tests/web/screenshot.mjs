// SPDX-License-Identifier: GPL-2.0-or-later
// The page's picture for the README: the main show at 15 s, held there, in a 1100 x 900
// viewport of headless Chromium. Usage: node tests/web/screenshot.mjs SITE_DIR OUT.png
import { launchChromium, serveSite } from './support.mjs';

const [siteDir, outPath] = process.argv.slice(2);
const site = await serveSite(siteDir);
const browser = await launchChromium();
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 1100, height: 900 });
  await page.goto(`${site.url}?time=21:07:42.35&picture=1&hold=15000`);
  await page.waitForFunction(() => window.introPage?.state === 'start');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.introPage.heldAt === 15000, { timeout: 60_000 });
  await page.screenshot({ path: outPath });
} finally {
  await browser.close();
  site.close();
}
