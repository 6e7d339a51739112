// SPDX-License-Identifier: GPL-2.0-or-later
// What a test may ask of the page in its address, and what the page did, for a test to
// look at in window.introPage:
//   ?time=HH:MM:SS.cc  fixes the time of day (which seeds the random picture)
//   ?picture=0|1|2     the picture control's choice
//   ?rate=HZ           the audio context's rate
//   ?hold=MS,MS        holds the intro at those schedule times until introPage.release()
//   ?record            keeps the lists of each run (its schedule origins, the tones sent, where
//                      the worklet placed them, and when each screen was drawn); a page left
//                      open keeps none
// Each is read as a whole or not at all: a value that is not well formed is ignored, and
// said in wrong, as what the page shows of it.
const PARAMETERS = {
  time: {
    read(text) {
      const fields = /^(\d\d):(\d\d):(\d\d)\.(\d\d)$/.exec(text)?.slice(1).map(Number);
      return fields && fields[0] < 24 && fields[1] < 60 && fields[2] < 60 ? fields : null;
    },
    wanted: 'a time of day HH:MM:SS.cc',
  },
  picture: { read: (text) => (/^[012]$/.test(text) ? text : null), wanted: '0, 1 or 2' },
  rate: { read: (text) => (/^[1-9]\d{0,5}$/.test(text) ? Number(text) : null), wanted: 'hertz' },
  hold: {
    read: (text) => (/^\d{1,9}(,\d{1,9})*$/.test(text)
      ? text.split(',').map(Number).sort((a, b) => a - b) : null),
    wanted: 'milliseconds MS,MS',
  },
  record: { read: (text) => (text === '' ? true : null), wanted: 'a value' },
};

export function readTestParameters(search) {
  const asked = { time: null, picture: null, rate: null, hold: [], record: false, wrong: [] };
  for (const [name, text] of new URLSearchParams(search)) {
    const parameter = PARAMETERS[name];
    if (!parameter) {
      continue;
    }
    const value = parameter.read(text);
    if (value === null) {
      asked.wrong.push(`Ignored ?${name}=${text}: not ${parameter.wanted}.`);
    } else {
      asked[name] = value;
    }
  }
  return asked;
}

// The record, and keep(list, entry), which appends to one of the run's lists where a test
// asked for them.
export function createTestRecord(keepsLists) {
  const record = {
    state: 'loading',
    exitCode: null,
    heldAt: null,
    heldUntil: null,
    release: null,
    endMs: null,
    sampleRate: null,
    audio: 'off',
    audioNote: null,
    origins: [],
    tones: [],
    placed: [],
    lateChanges: 0,
    realignments: 0,
    // Each screen drawn: the schedule time it stands from, and how late it was drawn.
    shown: [],
    // The schedule time the screen drawn last stands from.
    lastShownMs: null,
  };
  window.introPage = record;
  const keep = keepsLists ? (list, entry) => { record[list].push(entry); } : () => {};
  return { record, keep };
}

// Each run's record afresh.
export function newRun(record) {
  Object.assign(record, { exitCode: null, endMs: null, origins: [], tones: [], placed: [], shown: [],
    lastShownMs: null });
}

// The canvas shows the screen drawn last until the next is drawn: a hold at a time before
// the next one's keeps the intro there, suspended, with the one that stands then. Returns
// what the page's beforeDraw returns: nothing, or a promise kept when the hold is released.
export function createHolds(holdsMs, record) {
  const left = [...holdsMs];
  let drawnMs = 0;
  return {
    newRun() {
      drawnMs = 0;
    },
    beforeDraw(scheduleMs) {
      const shownMs = drawnMs;
      drawnMs = scheduleMs;
      if (left.length === 0 || left[0] < shownMs || left[0] >= scheduleMs) {
        return null;
      }
      record.heldUntil = scheduleMs;
      return new Promise((resolve) => {
        record.release = () => {
          record.heldAt = null;
          record.release = null;
          resolve();
        };
        record.heldAt = left.shift();
      });
    },
  };
}
