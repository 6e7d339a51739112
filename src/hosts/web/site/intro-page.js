// SPDX-License-Identifier: GPL-2.0-or-later
// The page around the intro: it loads the intro's module and hands it the page's canvas,
// keys, sound and clock. The intro itself, and what it draws, is the module
// (iron-vanguards-web.wasm).
import createIntro from './iron-vanguards-web.js';
import { createKeyQueue, listenToControls } from './controls.js';
import { createScreen, toggleFullScreen } from './screen.js';
import { createSound } from './sound.js';
import { createHolds, createTestRecord, newRun, readTestParameters } from './test-hooks.js';
import { sleepUntil } from './wait.js';

const asked = readTestParameters(location.search);
const { record, keep } = createTestRecord(asked.record);
const holds = createHolds(asked.hold, record);
const stage = document.getElementById('stage');
const statusLine = document.getElementById('status');
const note = document.getElementById('note');
const againButton = document.getElementById('again');
const pictureChoice = document.getElementById('picture');
if (asked.picture !== null) {
  pictureChoice.value = asked.picture;
}
// What the page has to say below the canvas, one sentence after the other.
const noted = [...asked.wrong];
function say(sentence) {
  noted.push(sentence);
  note.textContent = noted.join(' ');
}
note.textContent = noted.join(' ');

const sound = createSound({
  rateHz: asked.rate,
  reports: asked.record,
  onStarted(sampleRateHz) {
    record.sampleRate = sampleRateHz;
    record.audio = 'on';
  },
  onReport(data) {
    for (let index = 0; index < data.placed.length; index += 3) {
      keep('placed', [data.placed[index], data.placed[index + 1], data.placed[index + 2]]);
    }
    record.lateChanges = data.lateChanges;
    record.realignments = data.realignments;
  },
  onSilent(reason) {
    record.audio = 'off';
    record.audioNote = reason;
    say('No sound: ' + reason + '.');
  },
});
const keys = createKeyQueue();
let screen = null;
let originMs = 0;

function timeOfDay() {
  if (asked.time) {
    return asked.time;
  }
  const now = new Date();
  return [now.getHours(), now.getMinutes(), now.getSeconds(), Math.floor(now.getMilliseconds() / 10)];
}

// What the intro's module calls on the page (see web_page.js).
const page = {
  draw: (...args) => screen.draw(...args),
  sleepUntil,
  beforeDraw(scheduleMs) {
    keep('shown', [scheduleMs, performance.now() - (originMs + scheduleMs)]);
    record.lastShownMs = scheduleMs;
    return holds.beforeDraw(scheduleMs);
  },
  ended: (exitCode, scheduleMs) => { Object.assign(record, { exitCode, endMs: scheduleMs }); },
  waitForKey: keys.wait,
  takeKey: keys.take,
  scheduleOrigin(ms) {
    originMs = ms;
    keep('origins', ms);
    sound.origin(ms);
  },
  tone(scheduleMs, pitchHz) {
    keep('tones', [scheduleMs, pitchHz]);
    sound.tone(scheduleMs, pitchHz);
  },
  timeOfDay,
};

let core = null;
let endedAtMs = -Infinity;

async function start() {
  if (record.state === 'running') {
    return;
  }
  record.state = 'running';
  newRun(record);
  holds.newRun();
  againButton.hidden = true;
  statusLine.textContent = '';
  keys.clear();
  sound.beginRun();
  const exitCode = await core.ccall('intro_run', 'number', ['number'], [Number(pictureChoice.value)],
    { async: true });
  sound.endRun();
  record.state = 'ended';
  endedAtMs = performance.now();
  statusLine.textContent = 'The intro ended with exit code ' + exitCode + '.';
  againButton.hidden = false;
  againButton.focus();
}

listenToControls({
  stage,
  muteButton: document.getElementById('mute'),
  fullButton: document.getElementById('full'),
  againButton,
  page: {
    state: () => record.state,
    endedAtMs: () => endedAtMs,
    start,
    keys,
    toggleFullScreen: () => toggleFullScreen(stage),
    setMuted: sound.setMuted,
  },
});

createIntro({ page }).then((module) => {
  core = module;
  screen = createScreen({
    stage,
    canvas: document.getElementById('screen'),
    widthPx: core._intro_screen_width_px(),
    heightPx: core._intro_screen_height_px(),
    fit(areaWidthPx, areaHeightPx) {
      const at = core._malloc(16);
      core._intro_layout(areaWidthPx, areaHeightPx, at);
      const viewport = [...core.HEAP32.subarray(at >> 2, (at >> 2) + 4)];
      core._free(at);
      return viewport;
    },
  });
  core._intro_draw_start_screen();
  record.state = 'start';
}).catch((error) => {
  record.state = 'failed';
  // From a file the page has said why already (index.html).
  if (location.protocol !== 'file:') {
    statusLine.textContent = 'The intro could not load: ' + (error.message || error);
  }
});
