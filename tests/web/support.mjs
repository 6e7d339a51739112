// SPDX-License-Identifier: GPL-2.0-or-later
// What the web tests share: the site served on 127.0.0.1, Debian's Chromium driven over
// its DevTools protocol, the native capture tool, and PNG images read back.
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before } from 'node:test';
import { inflateSync } from 'node:zlib';
import puppeteer from 'puppeteer-core';

const here = dirname(fileURLToPath(import.meta.url));
export const SOURCE_DIR = join(here, '..', '..');

export function required(variable) {
  const value = process.env[variable];
  if (!value) {
    throw new Error(`${variable} is not set (make test-web sets it)`);
  }
  return value;
}

export async function serveSite(siteDir) {
  const server = spawn('python3', [join(SOURCE_DIR, 'scripts', 'serve-web.py'), siteDir], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const url = await new Promise((resolve, reject) => {
    server.once('exit', (code) => reject(new Error(`serve-web.py ended with ${code}`)));
    server.stdout.once('data', (data) => resolve(String(data).trim()));
  });
  return { url, close: () => server.kill() };
}

function chromiumPath() {
  if (process.env.CHROMIUM) {
    return process.env.CHROMIUM;
  }
  return execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
}

// The site served and Chromium started before a file's tests, both taken down after them:
// the fields are there while the tests run.
export function siteInChromium() {
  const served = { site: undefined, browser: undefined };
  before(async () => {
    served.site = await serveSite(required('INTRO_SITE_DIR'));
    served.browser = await launchChromium();
  });
  after(async () => {
    await served.browser?.close();
    served.site?.close();
  });
  return served;
}

export async function launchChromium() {
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    // A page in a tab the test does not look at must keep its timers.
    '--disable-background-timer-throttling', '--disable-renderer-backgrounding'];
  // Chromium will not start as root with its sandbox, and users are not root.
  if (process.getuid?.() === 0) {
    args.push('--no-sandbox');
  }
  return puppeteer.launch({ executablePath: chromiumPath(), headless: true, args });
}

// A tab on the site at the address's query, once the page is on its start screen; the
// page's script errors are collected in page.errors.
export async function openPage(browser, siteUrl, query, viewport = { width: 1100, height: 900 }) {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  page.errors = errors;
  await page.setViewport(viewport);
  await page.goto(`${siteUrl}?${new URLSearchParams(query)}`);
  await page.waitForFunction(() => window.introPage?.state === 'start');
  return page;
}

// What the page recorded, window.introPage, as it stands.
export const pageRecord = (page) => page.evaluate(() => JSON.parse(JSON.stringify(window.introPage)));

// Waits until the page has drawn a screen of schedule time ms or later, looking twice a
// second: a wait in the page itself is held to the protocol's three minutes.
export async function pageShown(page, ms) {
  while (await page.evaluate(() => window.introPage.lastShownMs ?? -1) < ms) {
    await new Promise((resolve) => { setTimeout(resolve, 500); });
  }
}

export async function pageEnded(page) {
  await page.waitForFunction(() => window.introPage.state === 'ended', { timeout: 60_000 });
  return pageRecord(page);
}

// Runs the native capture tool; returns its last line of output.
export function capture(args) {
  const output = execFileSync(required('INTRO_CAPTURE'), args, { encoding: 'utf8' });
  return output.trim().split('\n').pop();
}

export function temporaryDir() {
  const dir = mkdtempSync(join(tmpdir(), 'intro-web-'));
  return { dir, remove: () => rmSync(dir, { recursive: true, force: true }) };
}

// The tone list as the capture tool writes it: [ms, pitch] with 0 for "off".
export function readTones(path) {
  return readFileSync(path, 'utf8').trim().split('\n').filter((line) => line !== '')
    .map((line) => {
      const [ms, pitch] = line.split(' ');
      return [Number(ms), pitch === 'off' ? 0 : Number(pitch)];
    });
}

// The RGB pixels of an 8-bit RGB PNG image without interlacing, as the renderer writes.
export function readPngRgb(path) {
  const bytes = readFileSync(path);
  let at = 8;
  let width = 0;
  let height = 0;
  const data = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[9] !== 2 || body[12] !== 0) {
        throw new Error(`${path}: not 8-bit RGB without interlacing`);
      }
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * 3;
  const rgb = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const left = x >= 3 ? rgb[y * stride + x - 3] : 0;
      const up = y > 0 ? rgb[(y - 1) * stride + x] : 0;
      const upLeft = x >= 3 && y > 0 ? rgb[(y - 1) * stride + x - 3] : 0;
      let predictor = 0;
      if (filter === 1) predictor = left;
      else if (filter === 2) predictor = up;
      else if (filter === 3) predictor = (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - upLeft;
        const pa = Math.abs(p - left);
        const pb = Math.abs(p - up);
        const pc = Math.abs(p - upLeft);
        predictor = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
      }
      rgb[y * stride + x] = (line[x] + predictor) & 0xff;
    }
  }
  return { width, height, rgb };
}

// The page's canvas, unscaled, as RGB.
export async function canvasRgb(page) {
  const base64 = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const rgb = new Uint8Array((rgba.length / 4) * 3);
    for (let from = 0, to = 0; from < rgba.length; from += 4, to += 3) {
      rgb[to] = rgba[from];
      rgb[to + 1] = rgba[from + 1];
      rgb[to + 2] = rgba[from + 2];
    }
    let text = '';
    for (let index = 0; index < rgb.length; index += 0x8000) {
      text += String.fromCharCode(...rgb.subarray(index, index + 0x8000));
    }
    return btoa(text);
  });
  return Buffer.from(base64, 'base64');
}

// How many pixels differ, and the first that does.
export function differingPixels(a, b) {
  let count = 0;
  let first = -1;
  for (let index = 0; index < a.length; index += 3) {
    if (a[index] !== b[index] || a[index + 1] !== b[index + 1] || a[index + 2] !== b[index + 2]) {
      if (first < 0) first = index / 3;
      ++count;
    }
  }
  return { count, first: first < 0 ? null : { x: first % 720, y: Math.floor(first / 720) } };
}
