// SPDX-License-Identifier: GPL-2.0-or-later
// The page's sound: an audio context, started from the user's first key or click, with the
// project's synthesiser in its audio worklet (speaker-worklet.js), which places each change
// the intro sends at its sample.
const speakerModule = WebAssembly.compileStreaming(fetch('speaker.wasm'));

// onStarted(sampleRateHz) is called once the speaker runs, onReport(data) with what the
// worklet reports of the changes it placed (only where reports is true), and onSilent(reason)
// when there is no sound.
export function createSound({ rateHz, reports, onStarted, onReport, onSilent }) {
  const audio = { context: null, node: null, gain: null, waiting: [], muted: false, failed: false };

  // Which frame of the context's stream was rendered at which page time. The context's
  // currentTime moves in steps of the device's callbacks, 10 ms and more, and the worklet took
  // each step for a move of the stream's clock; its output timestamp pairs the frame being
  // played with the page's time smoothly, and the frame was rendered an output latency
  // before. Before it plays, the context has only its currentTime.
  function audioClock() {
    const context = audio.context;
    const played = context.getOutputTimestamp?.();
    if (!played?.performanceTime) {
      return { pageMs: performance.now(), frame: Math.round(context.currentTime * context.sampleRate) };
    }
    return {
      pageMs: played.performanceTime - (context.outputLatency ?? 0) * 1000,
      frame: Math.round(played.contextTime * context.sampleRate),
    };
  }

  // What the intro sends in one run of the program, between two of its waits, goes to the
  // worklet in one message as the program waits, with the clock as it stands then.
  let batch = [];
  function flush() {
    if (audio.node) {
      audio.node.port.postMessage({ clock: audioClock(), events: batch });
    } else if (audio.context) {
      audio.waiting.push(...batch);
    }
    batch = [];
  }
  function send(event) {
    if (batch.length === 0) {
      queueMicrotask(flush);
    }
    batch.push(event);
  }

  function silent(reason) {
    audio.failed = true;
    audio.node = null;
    audio.context = null;
    onSilent(reason);
  }

  async function start() {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context || !window.AudioWorkletNode) {
      silent('this browser has no audio worklets');
      return;
    }
    try {
      audio.context = rateHz !== null ? new Context({ sampleRate: rateHz }) : new Context();
      const resumed = audio.context.resume();
      const module = await speakerModule;
      await audio.context.audioWorklet.addModule('speaker-worklet.js');
      await Promise.race([resumed, new Promise((resolve) => setTimeout(resolve, 2000))]);
      if (audio.context.state !== 'running') {
        throw new Error('the browser kept the audio context ' + audio.context.state);
      }
      const node = new AudioWorkletNode(audio.context, 'speaker', {
        numberOfInputs: 0, outputChannelCount: [1], processorOptions: { module, reports },
      });
      node.onprocessorerror = () => silent('the speaker stopped in the audio thread');
      node.port.onmessage = (event) => onReport(event.data);
      audio.gain = audio.context.createGain();
      audio.gain.gain.value = audio.muted ? 0 : 1;
      node.connect(audio.gain).connect(audio.context.destination);
      audio.node = node;
      onStarted(audio.context.sampleRate);
      for (const event of audio.waiting.splice(0)) {
        send(event);
      }
    } catch (error) {
      silent(error.message || String(error));
    }
  }

  return {
    // A run begins: the first starts the audio context (it must follow the user's key or
    // click), each later one a fresh speaker, the last having been stopped for good.
    beginRun() {
      if (!audio.context && !audio.failed) {
        start();
      } else {
        send({ kind: 'restart' });
      }
    },
    endRun() {
      send({ kind: 'stop' });
    },
    origin: (originMs) => send({ kind: 'origin', originMs }),
    tone: (scheduleMs, pitchHz) => send({ kind: 'tone', scheduleMs, pitchHz }),
    setMuted(muted) {
      audio.muted = muted;
      if (audio.gain) {
        audio.gain.gain.value = muted ? 0 : 1;
      }
    },
  };
}
