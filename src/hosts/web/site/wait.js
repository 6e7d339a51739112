// SPDX-License-Identifier: GPL-2.0-or-later
// Waiting until a time on the page's clock, performance.now(), with one wake: the browser's
// timers count whole milliseconds, so the timer is set for the whole milliseconds left, and
// the fraction of one that is left when it fires passes on the clock. The page's own tasks
// are posted with scheduler.postTask where the browser has it: a wait set from the task of
// the wait before is nested, and setTimeout would then wait no less than 4 ms.
const later = globalThis.scheduler?.postTask
  ? (callback, delayMs) => { globalThis.scheduler.postTask(callback, { delay: delayMs }); }
  : (callback, delayMs) => { setTimeout(callback, delayMs); };

export function sleepUntil(deadlineMs) {
  return new Promise((resolve) => {
    const step = () => {
      const leftMs = deadlineMs - performance.now();
      if (leftMs >= 1) {
        later(step, Math.floor(leftMs));
        return;
      }
      while (performance.now() < deadlineMs) {
        // under a millisecond
      }
      resolve();
    };
    step();
  });
}
