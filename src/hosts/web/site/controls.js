// SPDX-License-Identifier: GPL-2.0-or-later
// The page's keys and controls: the key or click that starts the intro, the keys the
// intro takes, Alt+Enter and a double click for full screen, and the buttons below the
// canvas.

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

// page: state() ('start', 'running', ...), start(), keys (a key queue), toggleFullScreen()
// and setMuted(muted).
export function listenToControls({ stage, muteButton, fullButton, againButton, page }) {
  // The page keeps Alt+Enter for full screen; the rest go to the intro as they are named,
  // and the intro's module says what each is to the console. The key that started the
  // intro is the page's, and so is its auto-repeat.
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
    if (event.code === startKey) {
      startKey = null;
    }
  });
  stage.addEventListener('click', () => {
    if (page.state() === 'start') {
      page.start();
    }
  });
  stage.addEventListener('dblclick', () => page.toggleFullScreen());
  fullButton.addEventListener('click', () => page.toggleFullScreen());
  let muted = false;
  muteButton.addEventListener('click', () => {
    muted = !muted;
    muteButton.textContent = muted ? 'Unmute' : 'Mute';
    page.setMuted(muted);
  });
  againButton.addEventListener('click', () => page.start());
}
