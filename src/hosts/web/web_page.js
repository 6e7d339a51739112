// SPDX-License-Identifier: GPL-2.0-or-later
// The intro module's imports (see web_page.h): each goes to the page's script, which
// hands itself to the module as Module.page.
mergeInto(LibraryManager.library, {
  web_draw: function (rgb, xPx, yPx, widthPx, heightPx) {
    Module.page.draw(HEAPU8.subarray(rgb), xPx, yPx, widthPx, heightPx);
  },
  web_wait: function (deadlineMs) {
    return Asyncify.handleSleep(function (wakeUp) {
      Module.page.sleepUntil(deadlineMs).then(function () { wakeUp(); });
    });
  },
  // Suspends the program only when the page holds it.
  web_before_draw: function (scheduleMs) {
    // Called again as the program resumes, when the hold has been had.
    var held = Asyncify.state === Asyncify.State.Normal ? Module.page.beforeDraw(scheduleMs) : true;
    if (held) {
      return Asyncify.handleSleep(function (wakeUp) {
        held.then(function () { wakeUp(); });
      });
    }
  },
  web_wait_for_key: function () {
    return Asyncify.handleSleep(function (wakeUp) {
      Module.page.waitForKey().then(function () { wakeUp(); });
    });
  },
  web_take_key: function (name, capacity) {
    var key = Module.page.takeKey();
    if (!key) {
      return -1;
    }
    stringToUTF8(key.key, name, capacity);
    return (key.ctrlKey ? 1 : 0) | (key.altKey ? 2 : 0);
  },
  web_schedule_origin: function (originMs) {
    Module.page.scheduleOrigin(originMs);
  },
  web_tone: function (scheduleMs, pitchHz) {
    Module.page.tone(scheduleMs, pitchHz);
  },
  web_ended: function (exitCode, scheduleMs) {
    Module.page.ended(exitCode, scheduleMs);
  },
  web_time_of_day: function (fields) {
    var time = Module.page.timeOfDay();
    for (var index = 0; index < 4; ++index) {
      HEAP32[(fields >> 2) + index] = time[index];
    }
  },
});
