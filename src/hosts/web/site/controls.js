// SPDX-License-Identifier: GPL-2.0-or-later
// The page's keys and controls: the key, click or tap that starts the intro, the keys and
// taps the intro takes, Alt+Enter for full screen, and the buttons below the canvas.

// The keys pressed for the intro that it has not yet taken, and a wait for the next.
export function createKeyQueue() {
  const keys = [];
  let arrived = null;
  return {
    push(key) {
      keys.push(key);
      if (arrived) {
        const wake = arrived;
        arrived = null;
        wake();
      }
    },
    take: () => keys.shift(),
    clear() {
      keys.length = 0;
    },
    wait: () => (keys.length > 0 ? Promise.resolve()
      : new Promise((resolve) => { arrived = resolve; })),
  };
}

const MODIFIERS = ['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'CapsLock', 'NumLock',
  'ScrollLock', 'OS'];
const activates = (event) => event.key === 'Enter' || event.key === ' ';

// Once the show has ended, a key starts it again (as the button to play again does) only
// when the keyboard has been quiet this long, no key pressed or held, since the end: the key
// that ended the show, its auto-repeat and a storm of keys all come before the end screen
// has been seen.
const QUIET_MS = 500;

// The key or click that taps the screen: the show takes it as any other key.
const TAP_KEY = { key: ' ', ctrlKey: false, altKey: false };

// page: state() ('start', 'running', 'ended', ...), endedAtMs() (when the last show ended),
// start(), keys (a key queue), toggleFullScreen() and setMuted(muted).
export function listenToControls({ stage, muteButton, fullButton, againButton, page }) {
  // The keys held now, and when the last went down or up.
  const held = new Set();
  let lastKeyMs = -Infinity;
  const quiet = () => held.size === 0 &&
    performance.now() - Math.max(lastKeyMs, page.endedAtMs()) >= QUIET_MS;
  window.addEventListener('blur', () => held.clear());

  // The page keeps Alt+Enter for full screen; the rest go to the intro as they are named,
  // and the intro's module says what each is to the console. The key that started the
  // intro is the page's, and so is its auto-repeat.
  let startKey = null;
  window.addEventListener('keydown', (event) => {
    const wasQuiet = quiet();
    held.add(event.code);
    lastKeyMs = performance.now();
    if (event.target === againButton && activates(event)) {
      // The button's own activation would take every press, the auto-repeat's among them.
      event.preventDefault();
      if (wasQuiet && !event.repeat) {
        page.start();
      }
      return;
    }
    if (event.target instanceof HTMLButtonElement || event.target instanceof HTMLSelectElement) {
      if (activates(event) || event.key.startsWith('Arrow')) {
        return;
      }
    }
    if (event.key === 'Enter' && event.altKey) {
      event.preventDefault();
      if (!event.repeat) {
        page.toggleFullScreen();
      }
      return;
    }
    if (MODIFIERS.includes(event.key)) {
      return;
    }
    if (page.state() === 'start') {
      event.preventDefault();
      startKey = event.code;
      page.start();
      return;
    }
    if (page.state() !== 'running' || (event.repeat && event.code === startKey)) {
      return;
    }
    event.preventDefault();
    page.keys.push({ key: event.key, ctrlKey: event.ctrlKey, altKey: event.altKey });
  });
  window.addEventListener('keyup', (event) => {
    held.delete(event.code);
    lastKeyMs = performance.now();
    if (event.code === startKey) {
      startKey = null;
    }
    // Space's release would click the button.
    if (event.target === againButton && activates(event)) {
      event.preventDefault();
    }
  });
  // A phone has no keys: a tap or click on the screen starts the show, and ends it as a key
  // does. Full screen is its button's alone, and Alt+Enter's.
  stage.addEventListener('click', () => {
    if (page.state() === 'start') {
      page.start();
    } else if (page.state() === 'running') {
      page.keys.push(TAP_KEY);
    }
  });
  fullButton.addEventListener('click', () => page.toggleFullScreen());
  let muted = false;
  muteButton.addEventListener('click', () => {
    muted = !muted;
    muteButton.textContent = muted ? 'Unmute' : 'Mute';
    page.setMuted(muted);
  });
  againButton.addEventListener('click', () => page.start());
}
