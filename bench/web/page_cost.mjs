#!/usr/bin/env node
// SPDX-License-Identifier: GPL-2.0-or-later
// What the page costs in Debian's headless Chromium, with the sound on: the processor time
// of the renderer processes over the scroller, by thread, beside an empty page's and a
// least page's in the same run (a silent audio worklet and the scroller's row drawn on a
// canvas as large, as often: what any page that sounds and moves so costs the browser); how
// often the renderer's main thread wakes, and how often the page's own script runs, for each
// screen drawn; and the JavaScript heap, after a forced collection, early in the show and
// after a long run.
//
// Usage: page_cost.mjs SITE_DIR [LONG_RUN_S]   (LONG_RUN_S of the show, 300 by default)
import { readFileSync, readdirSync } from 'node:fs';
import { launchChromium, pageShown, serveSite } from '../../tests/web/support.mjs';

const [siteDir, longRunText = '300'] = process.argv.slice(2);
const MEASURED_S = 20;
const TRACED_S = 5;
const SCROLLER_FRAME_MS = 80;
const SCROLLER_FROM_MS = 8000;
const HEAP_FROM_MS = 20_000;
const LONG_RUN_MS = Number(longRunText) * 1000;
const TICKS_PER_S = 100; // the kernel's USER_HZ, in which /proc counts processor time

const pause = (ms) => new Promise((resolve) => { setTimeout(resolve, ms); });

// The processes below pid, as /proc has their parents.
function descendants(pid) {
  const parents = new Map();
  for (const entry of readdirSync('/proc')) {
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      parents.set(Number(entry), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch {
      // not a process, or gone
    }
  }
  const found = [pid];
  for (let index = 0; index < found.length; ++index) {
    for (const [child, parent] of parents) {
      if (parent === found[index]) {
        found.push(child);
      }
    }
  }
  return found;
}

// Each thread of the browser's renderer processes: its name, processor ticks and context
// switches so far.
function rendererThreads(browser) {
  const threads = [];
  for (const pid of descendants(browser.process().pid)) {
    try {
      if (!readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type=renderer')) {
        continue;
      }
      for (const tid of readdirSync(`/proc/${pid}/task`)) {
        const stat = readFileSync(`/proc/${pid}/task/${tid}/stat`, 'utf8');
        const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
        const status = readFileSync(`/proc/${pid}/task/${tid}/status`, 'utf8');
        const switches = ['voluntary', 'nonvoluntary'].map((kind) =>
          Number(new RegExp(`^${kind}_ctxt_switches:\\s+(\\d+)`, 'm').exec(status)[1]));
        threads.push({
          key: `${pid}/${tid}`, main: pid === Number(tid),
          name: stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')')),
          ticks: Number(fields[11]) + Number(fields[12]), switches: switches[0] + switches[1],
        });
      }
    } catch {
      // gone meanwhile
    }
  }
  return threads;
}

// Processor time as a share of one core, and wakes a second, of each renderer thread over
// the seconds given, and the same summed.
async function measure(browser, seconds) {
  const before = new Map(rendererThreads(browser).map((thread) => [thread.key, thread]));
  const startMs = performance.now();
  await pause(seconds * 1000);
  const after = rendererThreads(browser);
  const elapsedS = (performance.now() - startMs) / 1000;
  const threads = after.map((thread) => {
    const was = before.get(thread.key) ?? { ticks: 0, switches: 0 };
    return { ...thread, percent: (thread.ticks - was.ticks) / TICKS_PER_S / elapsedS * 100,
      wakesPerS: (thread.switches - was.switches) / elapsedS };
  });
  const percent = threads.reduce((sum, thread) => sum + thread.percent, 0);
  return { percent, threads };
}

// The page's own script's tasks on its renderer's main thread (the timers, posted tasks,
// messages and events that ran its functions) over the seconds given, from Chromium's trace.
async function scriptTasks(page, seconds) {
  const cdp = await page.createCDPSession();
  const events = [];
  cdp.on('Tracing.dataCollected', ({ value }) => events.push(...value));
  const done = new Promise((resolve) => { cdp.once('Tracing.tracingComplete', resolve); });
  await cdp.send('Tracing.start',
    { traceConfig: { includedCategories: ['__metadata', 'toplevel', 'devtools.timeline'] } });
  await pause(seconds * 1000);
  await cdp.send('Tracing.end');
  await done;
  await cdp.detach();
  // The page's main thread is the renderers' main thread that calls script most (the audio
  // worklet's thread calls it too, at every block).
  const onMain = (name) => events.filter((event) => event.ph === 'X' && event.name === name);
  const mains = new Set(events.filter((event) => event.name === 'thread_name' &&
    event.args.name === 'CrRendererMain').map((event) => `${event.pid}/${event.tid}`));
  const calls = onMain('FunctionCall').filter((call) => mains.has(`${call.pid}/${call.tid}`));
  const callsByThread = new Map();
  for (const call of calls) {
    const thread = `${call.pid}/${call.tid}`;
    callsByThread.set(thread, (callsByThread.get(thread) ?? 0) + 1);
  }
  const [main] = [...callsByThread].sort((a, b) => b[1] - a[1])[0] ?? [];
  const mainCalls = calls.filter((call) => `${call.pid}/${call.tid}` === main)
    .map((call) => call.ts).sort((a, b) => a - b);
  const tasks = onMain('ThreadControllerImpl::RunTask')
    .filter((task) => `${task.pid}/${task.tid}` === main).sort((a, b) => a.ts - b.ts);
  // A task that called the page's script at least once.
  let count = 0;
  let next = 0;
  for (const task of tasks) {
    while (next < mainCalls.length && mainCalls[next] < task.ts) {
      ++next;
    }
    if (next < mainCalls.length && mainCalls[next] <= task.ts + task.dur) {
      ++count;
    }
  }
  return count;
}

// The least page: a key starts a silent worklet and a canvas of the screen's size, shown
// at the page's size, with one row of cells redrawn every scroller frame.
const LEAST_PAGE = `<!doctype html><body style="margin:0;background:#000">
<canvas id="c" width="720" height="400" style="width:1067px;height:800px;image-rendering:pixelated"></canvas>
<script>
addEventListener('keydown', async () => {
  const context = new AudioContext();
  const worklet = 'registerProcessor("silent", class extends AudioWorkletProcessor {' +
    ' process(inputs, outputs) { outputs[0][0].fill(0); return true; } });';
  await context.audioWorklet.addModule(URL.createObjectURL(new Blob([worklet],
    { type: 'text/javascript' })));
  new AudioWorkletNode(context, 'silent', { numberOfInputs: 0, outputChannelCount: [1] })
    .connect(context.destination);
  const canvas = document.getElementById('c').getContext('2d', { alpha: false });
  const row = canvas.createImageData(720, 16);
  const startMs = performance.now();
  for (let frame = 1; ; ++frame) {
    row.data.fill(frame & 255);
    canvas.putImageData(row, 0, 368);
    await new Promise((resolve) => setTimeout(resolve, startMs + frame * ${SCROLLER_FRAME_MS} - performance.now()));
  }
}, { once: true });
</script>`;

const format = (value) => value.toFixed(2).padStart(6);
function report(what, result, screens) {
  console.log(`${what}: renderer processes ${format(result.percent)} % of a core`);
  const processes = [...new Set(result.threads.map((thread) => thread.key.split('/')[0]))];
  for (const pid of processes) {
    const threads = result.threads.filter((thread) => thread.key.startsWith(`${pid}/`));
    const percent = threads.reduce((sum, thread) => sum + thread.percent, 0);
    if (percent < 0.05) {
      continue;
    }
    console.log(`  process ${pid} ${format(percent)} %`);
    const busy = threads.filter((thread) => thread.percent >= 0.05 || thread.wakesPerS >= 5)
      .sort((a, b) => b.percent - a.percent);
    for (const thread of busy) {
      const perScreen = screens
        ? `, ${(thread.wakesPerS * MEASURED_S / screens).toFixed(1)} a screen` : '';
      console.log(`    ${(thread.main ? 'main thread' : thread.name).padEnd(16)} ` +
        `${format(thread.percent)} %, wakes ${thread.wakesPerS.toFixed(0)} a second${perScreen}`);
    }
  }
}

const site = await serveSite(siteDir);
const browser = await launchChromium();
try {
  console.log(`load average ${readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ')}`);
  const [blank] = await browser.pages();
  await blank.goto('about:blank');
  await pause(3000);
  report(`an empty page, ${MEASURED_S} s`, await measure(browser, MEASURED_S), 0);
  // Served as if from the site, as an audio worklet needs a secure origin.
  await blank.setRequestInterception(true);
  blank.on('request', (request) => {
    request.respond({ contentType: 'text/html', body: LEAST_PAGE });
  });
  await blank.goto(`${site.url}least-page`);
  await blank.keyboard.press('Enter');
  await pause(3000);
  report(`the least page, ${MEASURED_S} s, ${MEASURED_S * 1000 / SCROLLER_FRAME_MS} rows drawn`,
    await measure(browser, MEASURED_S), MEASURED_S * 1000 / SCROLLER_FRAME_MS);
  await blank.close();

  const page = await browser.newPage();
  await page.setViewport({ width: 1100, height: 900 });
  await page.goto(site.url);
  await page.waitForFunction(() => window.introPage?.state === 'start');
  await page.keyboard.press('Enter');
  const reached = (ms) => pageShown(page, ms);
  await reached(SCROLLER_FROM_MS);
  const fromMs = await page.evaluate(() => window.introPage.lastShownMs);
  const result = await measure(browser, MEASURED_S);
  const screens = (await page.evaluate(() => window.introPage.lastShownMs) - fromMs) /
    SCROLLER_FRAME_MS;
  const audio = await page.evaluate(() => `${window.introPage.audio} at ${window.introPage.sampleRate} Hz`);
  report(`the page in the scroller, sound ${audio}, ${MEASURED_S} s, ${screens} screens drawn`,
    result, screens);
  const tracedFromMs = await page.evaluate(() => window.introPage.lastShownMs);
  const tasks = await scriptTasks(page, TRACED_S);
  const tracedScreens = (await page.evaluate(() => window.introPage.lastShownMs) - tracedFromMs) /
    SCROLLER_FRAME_MS;
  console.log(`    the page's script ran in ${tasks} tasks for ${tracedScreens} screens drawn: ` +
    `${(tasks / tracedScreens).toFixed(1)} a screen`);

  const cdp = await page.createCDPSession();
  const heapBytes = async () => {
    await cdp.send('HeapProfiler.collectGarbage');
    return (await cdp.send('Runtime.getHeapUsage')).usedSize;
  };
  await reached(HEAP_FROM_MS);
  const fromBytes = await heapBytes();
  await reached(LONG_RUN_MS);
  const toBytes = await heapBytes();
  console.log(`JavaScript heap after a forced collection: ${(fromBytes / 1024).toFixed(0)} KB at ` +
    `${HEAP_FROM_MS / 1000} s of the show, ${(toBytes / 1024).toFixed(0)} KB at ${LONG_RUN_MS / 1000} s`);
} finally {
  await browser.close();
  site.close();
}
