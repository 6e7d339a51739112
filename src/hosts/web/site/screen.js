// SPDX-License-Identifier: GPL-2.0-or-later
// The intro's screen on the page's canvas: the module's RGB image at its own size, shown
// where the module's layout puts it in the stage, with nearest-neighbour scaling.
export function createScreen({ stage, canvas, widthPx, heightPx, fit }) {
  canvas.width = widthPx;
  canvas.height = heightPx;
  const context = canvas.getContext('2d', { alpha: false });
  const image = context.createImageData(widthPx, heightPx);

  // The rectangle given of an RGB image of the screen's size.
  function draw(rgb, xPx, yPx, rectWidthPx, rectHeightPx) {
    const rgba = image.data;
    for (let y = yPx; y < yPx + rectHeightPx; ++y) {
      let from = (y * widthPx + xPx) * 3;
      let to = (y * widthPx + xPx) * 4;
      for (let x = 0; x < rectWidthPx; ++x) {
        rgba[to] = rgb[from];
        rgba[to + 1] = rgb[from + 1];
        rgba[to + 2] = rgb[from + 2];
        rgba[to + 3] = 255;
        from += 3;
        to += 4;
      }
    }
    context.putImageData(image, 0, 0, xPx, yPx, rectWidthPx, rectHeightPx);
  }

  function layout() {
    const ratio = window.devicePixelRatio || 1;
    // The stage's own size, which may be a fraction of a pixel short of its client size.
    const area = stage.getBoundingClientRect();
    const [x, y, width, height] = fit(Math.floor(area.width * ratio),
      Math.floor(area.height * ratio));
    canvas.style.left = x / ratio + 'px';
    canvas.style.top = y / ratio + 'px';
    canvas.style.width = width / ratio + 'px';
    canvas.style.height = height / ratio + 'px';
  }
  // The stage changes size with the window, a phone turned, full screen, and the lines
  // below it as they wrap.
  new ResizeObserver(layout).observe(stage);
  layout();

  return { draw };
}

export function toggleFullScreen(element) {
  if (document.fullscreenElement) {
    document.exitFullscreen();
  } else if (element.requestFullscreen) {
    element.requestFullscreen().catch(() => {});
  }
}
