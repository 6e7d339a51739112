// SPDX-License-Identifier: GPL-2.0-or-later
// The speaker in the audio thread: the project's synthesiser (speaker.wasm) rendering the
// page's tone changes at the context's own rate, each at its sample.
class SpeakerProcessor extends AudioWorkletProcessor {
  constructor(options) {
    super();
    // Compiled by the page: a worklet may not compile a module of this size itself.
    const module = options.processorOptions.module;
    const imports = {};
    for (const { module: from, name } of WebAssembly.Module.imports(module)) {
      imports[from] = imports[from] || {};
      // The module calls out only to stop on a fault, or to say its memory grew.
      imports[from][name] = name === 'emscripten_notify_memory_growth'
        ? () => {}
        : () => { throw new Error('speaker module stopped in ' + name); };
    }
    this.exports = new WebAssembly.Instance(module, imports).exports;
    // Sets up the module's C library and runs its constructors.
    this.exports._initialize();
    // Where each tone went is reported only while a test asks for it.
    this.reports = options.processorOptions.reports;
    this.speaker = this.exports.speaker_create(sampleRate, this.reports ? 1 : 0);
    this.placedAt = this.exports.malloc(4);
    // What the page's clock read when the context's clock read a frame: the worklet has
    // no clock of the page's, so the page keeps telling it.
    this.clock = null;
    this.block = null;
    this.stallMs = 0;
    this.port.onmessage = (event) => this.take(event.data);
  }

  // The page's events since its last message, and its clock as they went.
  take(message) {
    if (message.kind === 'stall') {
      // A test's: the audio thread stands still for this long in the next block, as it
      // does when the machine is busy.
      this.stallMs = message.ms;
      return;
    }
    this.clock = message.clock;
    const x = this.exports;
    for (const event of message.events) {
      if (event.kind === 'origin') {
        x.speaker_origin(this.speaker, event.originMs);
      } else if (event.kind === 'tone') {
        x.speaker_tone(this.speaker, event.scheduleMs, event.pitchHz);
      } else if (event.kind === 'stop') {
        x.speaker_stop(this.speaker);
      } else if (event.kind === 'restart') {
        x.speaker_destroy(this.speaker);
        this.speaker = x.speaker_create(sampleRate, this.reports ? 1 : 0);
        this.block = null;
      }
    }
  }

  process(inputs, outputs) {
    const channels = outputs[0];
    if (!this.clock || channels.length === 0) {
      return true;
    }
    if (this.stallMs) {
      const until = Date.now() + this.stallMs;
      this.stallMs = 0;
      while (Date.now() < until) {
        // Stands still.
      }
    }
    const x = this.exports;
    const frames = channels[0].length;
    const nowMs = this.clock.pageMs + (currentFrame - this.clock.frame) * 1000 / sampleRate;
    const at = x.speaker_render(this.speaker, frames, nowMs);
    // The view of the rendered block is made again only when the speaker or the module's
    // memory is new.
    if (!this.block || this.block.byteOffset !== at || this.block.buffer !== x.memory.buffer ||
      this.block.length !== frames) {
      this.block = new Float32Array(x.memory.buffer, at, frames);
    }
    for (const channel of channels) {
      channel.set(this.block);
    }
    if (this.reports) {
      this.report();
    }
    return true;
  }

  report() {
    const x = this.exports;
    const count = x.speaker_take_placed(this.speaker, this.placedAt);
    if (count > 0) {
      const from = new Uint32Array(x.memory.buffer, this.placedAt, 1)[0];
      const numbers = new Float64Array(x.memory.buffer, from, count * 4);
      // Schedule time, pitch and sample of each change; and apart, the page's time that
      // its schedule put it at.
      const placed = [];
      const dueMs = [];
      for (let index = 0; index < numbers.length; index += 4) {
        placed.push(numbers[index], numbers[index + 1], numbers[index + 2]);
        dueMs.push(numbers[index + 3]);
      }
      this.port.postMessage({
        placed,
        dueMs,
        lateChanges: x.speaker_late_changes(this.speaker),
        realignments: x.speaker_realignments(this.speaker),
      });
    }
  }
}

registerProcessor('speaker', SpeakerProcessor);
