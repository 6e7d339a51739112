// SPDX-License-Identifier: GPL-2.0-or-later
// Waiting until a time on the page's clock, performance.now(): timers wake late and,
// nested, no sooner than 4 ms, so the last few milliseconds pass in messages to the page
// itself, which come at once.
const channel = new MessageChannel();
let afterMessage = null;
channel.port1.onmessage = () => afterMessage();

export function sleepUntil(deadlineMs) {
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
