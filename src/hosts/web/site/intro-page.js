// SPDX-License-Identifier: GPL-2.0-or-later
// The page around the intro: the canvas, the keys, the sound and the controls. The intro
// itself, and what it draws, is intro-core.wasm.
'use strict';

(() => {
  const WIDTH = 720;
  const HEIGHT = 400;
  // The page takes what a test asks for: ?time=HH:MM:SS.cc fixes the time of day,
  // ?picture=1|2 the picture, ?rate=HZ the audio context's rate, and ?hold=MS,MS holds the
  // intro at those schedule times until introPage.release() is called.
  const query = new URLSearchParams(location.search);
  const stage = document.getElementById('stage');
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const image = context.createImageData(WIDTH, HEIGHT);
  const statusLine = document.getElementById('status');
  const note = document.getElementById('note');
  const againButton = document.getElementById('again');
  const muteButton = document.getElementById('mute');
  const pictureChoice = document.getElementById('picture');
  if (query.has('picture')) {
    pictureChoice.value = query.get('picture');
  }

  // What the page did, for anyone (a test) who looks: window.introPage.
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
  };
  window.introPage = record;

  let core = null;
  let running = false;
  let originMs = 0;
  const keys = [];
  let keyArrived = null;
  const holds = (query.get('hold') || '').split(',').filter((s) => s !== '').map(Number)
    .sort((a, b) => a - b);

  // Sound: the audio context, started from the user's first key or click.
  const audio = { context: null, node: null, gain: null, waiting: [], muted: false };
  const speakerModule = WebAssembly.compileStreaming(fetch('speaker.wasm'));

  function audioClock() {
    return { pageMs: performance.now(), frame: Math.round(audio.context.currentTime * audio.context.sampleRate) };
  }

  function toSpeaker(message) {
    if (audio.node) {
      message.clock = audioClock();
      audio.node.port.postMessage(message);
    } else if (audio.context) {
      audio.waiting.push(message);
    }
  }

  function silent(reason) {
    record.audio = 'off';
    record.audioNote = reason;
    audio.node = null;
    audio.context = null;
    note.textContent = 'No sound: ' + reason + '.';
  }

  async function startAudio() {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context || !window.AudioWorkletNode) {
      silent('this browser has no audio worklets');
      return;
    }
    try {
      audio.context = query.has('rate') ? new Context({ sampleRate: Number(query.get('rate')) }) : new Context();
      const resumed = audio.context.resume();
      const module = await speakerModule;
      await audio.context.audioWorklet.addModule('speaker-worklet.js');
      await Promise.race([resumed, new Promise((resolve) => setTimeout(resolve, 2000))]);
      if (audio.context.state !== 'running') {
        throw new Error('the browser kept the audio context ' + audio.context.state);
      }
      const node = new AudioWorkletNode(audio.context, 'speaker', {
        numberOfInputs: 0, outputChannelCount: [1], processorOptions: { module },
      });
      node.onprocessorerror = () => silent('the speaker stopped in the audio thread');
      node.port.onmessage = (event) => {
        const data = event.data;
        for (let index = 0; index < data.placed.length; index += 3) {
          record.placed.push([data.placed[index], data.placed[index + 1], data.placed[index + 2]]);
        }
        record.lateChanges = data.lateChanges;
        record.realignments = data.realignments;
      };
      audio.gain = audio.context.createGain();
      audio.gain.gain.value = audio.muted ? 0 : 1;
      node.connect(audio.gain).connect(audio.context.destination);
      audio.node = node;
      record.sampleRate = audio.context.sampleRate;
      record.audio = 'on';
      for (const message of audio.waiting.splice(0)) {
        toSpeaker(message);
      }
    } catch (error) {
      silent(error.message || String(error));
    }
  }

  // The clock pairs follow any drift of the audio clock from the page's.
  setInterval(() => {
    if (audio.node && running) {
      audio.node.port.postMessage({ clock: audioClock() });
    }
  }, 250);

  // The picture.
  function draw(rgb, xPx, yPx, widthPx, heightPx) {
    const rgba = image.data;
    for (let y = yPx; y < yPx + heightPx; ++y) {
      let from = (y * WIDTH + xPx) * 3;
      let to = (y * WIDTH + xPx) * 4;
      for (let x = 0; x < widthPx; ++x) {
        rgba[to] = rgb[from];
        rgba[to + 1] = rgb[from + 1];
        rgba[to + 2] = rgb[from + 2];
        rgba[to + 3] = 255;
        from += 3;
        to += 4;
      }
    }
    context.putImageData(image, 0, 0, xPx, yPx, widthPx, heightPx);
  }

  function layout() {
    if (!core) {
      return;
    }
    const ratio = window.devicePixelRatio || 1;
    const at = core._malloc(16);
    core._intro_layout(Math.floor(stage.clientWidth * ratio), Math.floor(stage.clientHeight * ratio), at);
    const [x, y, width, height] = core.HEAP32.subarray(at >> 2, (at >> 2) + 4);
    core._free(at);
    canvas.style.left = x / ratio + 'px';
    canvas.style.top = y / ratio + 'px';
    canvas.style.width = width / ratio + 'px';
    canvas.style.height = height / ratio + 'px';
  }
  window.addEventListener('resize', layout);
  document.addEventListener('fullscreenchange', layout);

  function toggleFullScreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (stage.requestFullscreen) {
      stage.requestFullscreen().catch(() => {});
    }
  }

  // Waiting: timers wake late and, nested, no sooner than 4 ms; the last few
  // milliseconds pass in messages to the page itself, which come at once.
  const channel = new MessageChannel();
  let afterMessage = null;
  channel.port1.onmessage = () => afterMessage();
  function sleepUntil(deadlineMs) {
    return new Promise((resolve) => {
      const step = () => {
        const leftMs = deadlineMs - performance.now();
        if (leftMs <= 0) {
          resolve();
        } else if (leftMs > 8) {
          setTimeout(step, leftMs - 5);
        } else {
          afterMessage = step;
          channel.port2.postMessage(0);
        }
      };
      step();
    });
  }

  // The canvas shows the screen drawn last until the next is drawn: a hold at a time
  // before the next one's keeps the intro there, suspended, with the one that stands then.
  let drawnMs = 0;
  function beforeDraw(scheduleMs) {
    record.shown.push([scheduleMs, performance.now() - (originMs + scheduleMs)]);
    const shownMs = drawnMs;
    drawnMs = scheduleMs;
    if (holds.length === 0 || holds[0] < shownMs || holds[0] >= scheduleMs) {
      return null;
    }
    record.heldUntil = scheduleMs;
    return new Promise((resolve) => {
      record.release = () => {
        record.heldAt = null;
        record.release = null;
        resolve();
      };
      record.heldAt = holds.shift();
    });
  }

  function waitForKey() {
    return keys.length > 0 ? Promise.resolve() : new Promise((resolve) => { keyArrived = resolve; });
  }

  function timeOfDay() {
    const fixed = /^(\d\d):(\d\d):(\d\d)\.(\d\d)$/.exec(query.get('time') || '');
    if (fixed) {
      return fixed.slice(1).map(Number);
    }
    const now = new Date();
    return [now.getHours(), now.getMinutes(), now.getSeconds(), Math.floor(now.getMilliseconds() / 10)];
  }

  const page = {
    draw,
    sleepUntil,
    beforeDraw,
    ended: (exitCode, scheduleMs) => { Object.assign(record, { exitCode, endMs: scheduleMs }); },
    waitForKey,
    takeKey: () => keys.shift(),
    scheduleOrigin: (ms) => {
      originMs = ms;
      record.origins.push(ms);
      toSpeaker({ kind: 'origin', originMs: ms });
    },
    tone: (scheduleMs, pitchHz) => {
      record.tones.push([scheduleMs, pitchHz]);
      toSpeaker({ kind: 'tone', scheduleMs, pitchHz });
    },
    timeOfDay,
  };

  // Keys: the page keeps Alt+Enter for full screen; the rest go to the intro as they are
  // named, and the intro's module says what each is to the console.
  const MODIFIERS = ['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'CapsLock', 'NumLock', 'ScrollLock', 'OS'];
  let startKey = null;
  window.addEventListener('keydown', (event) => {
    if (event.target instanceof HTMLButtonElement || event.target instanceof HTMLSelectElement) {
      if (event.key === 'Enter' || event.key === ' ' || event.key.startsWith('Arrow')) {
        return;
      }
    }
    if (event.key === 'Enter' && event.altKey) {
      event.preventDefault();
      if (!event.repeat) {
        toggleFullScreen();
      }
      return;
    }
    if (MODIFIERS.includes(event.key)) {
      return;
    }
    if (record.state === 'start') {
      event.preventDefault();
      startKey = event.code;
      start();
      return;
    }
    if (!running || (event.repeat && event.code === startKey)) {
      return;
    }
    event.preventDefault();
    keys.push({ key: event.key, ctrlKey: event.ctrlKey, altKey: event.altKey });
    if (keyArrived) {
      const arrived = keyArrived;
      keyArrived = null;
      arrived();
    }
  });
  window.addEventListener('keyup', (event) => {
    if (event.code === startKey) {
      startKey = null;
    }
  });
  stage.addEventListener('click', () => {
    if (record.state === 'start') {
      start();
    }
  });
  stage.addEventListener('dblclick', toggleFullScreen);
  document.getElementById('full').addEventListener('click', toggleFullScreen);
  muteButton.addEventListener('click', () => {
    audio.muted = !audio.muted;
    muteButton.textContent = audio.muted ? 'Unmute' : 'Mute';
    if (audio.gain) {
      audio.gain.gain.value = audio.muted ? 0 : 1;
    }
  });
  againButton.addEventListener('click', () => start());

  function showStartScreen() {
    record.state = 'start';
    core._intro_draw_start_screen();
    statusLine.textContent = '';
  }

  async function start() {
    if (running) {
      return;
    }
    running = true;
    record.state = 'running';
    Object.assign(record, { exitCode: null, endMs: null, origins: [], tones: [], placed: [], shown: [] });
    drawnMs = 0;
    againButton.hidden = true;
    statusLine.textContent = '';
    keys.length = 0;
    if (!audio.context && record.audioNote === null) {
      startAudio();
    } else {
      // A fresh speaker for each run: the last one was stopped for good.
      toSpeaker({ kind: 'restart' });
    }
    const exitCode = await core.ccall('intro_run', 'number', ['number'], [Number(pictureChoice.value)], { async: true });
    running = false;
    toSpeaker({ kind: 'stop' });
    record.state = 'ended';
    statusLine.textContent = 'The intro ended with exit code ' + exitCode + '.';
    againButton.hidden = false;
    againButton.focus();
  }

  createIntroCore({ page }).then((module) => {
    core = module;
    layout();
    showStartScreen();
  }).catch((error) => {
    record.state = 'failed';
    statusLine.textContent = 'The intro could not load: ' + (error.message || error);
  });
})();
