'use strict';
// Replays the meter's recorded paints on a canvas in step with the sound,
// and draws the reported levels below it as a plot to seek on.
(function () {
  const timings = {start: performance.now()};
  const meta = JSON.parse(document.getElementById('zell-meta').textContent);
  const data = JSON.parse(document.getElementById('zell-frames').textContent);
  timings.parsed = performance.now();
  const times = data.t;
  const deltas = data.d;
  const frameCount = times.length;
  const duration = meta.duration_ms;
  const frameMs = 1000 / meta.fps;
  const palette = ['#4fc3f7', '#ffb74d', '#aed581', '#f06292', '#ba68c8', '#4db6ac', '#fff176',
    '#e57373'];
  const colour = (c) => palette[c % palette.length];

  // ---- Frames: each one the difference from the one before ----
  // A frame is a list of numbers: box width and height, then the ops. The
  // page keeps one working copy, and a full copy every `snapEvery` frames
  // so that a seek replays at most that many differences.
  const snapEvery = 32;
  const offsets = new Uint32Array(frameCount);
  const snapshots = [];
  let work = new Float64Array(256);
  let workLength = 0;
  let workFrame = -1;

  function applyDifference(at) {
    const n = deltas[at++];
    if (n > work.length) {
      const grown = new Float64Array(Math.max(n, work.length * 2));
      grown.set(work.subarray(0, workLength));
      work = grown;
    }
    let pos = 0;
    while (pos < n) {
      pos += deltas[at++];
      if (pos >= n) {
        break;
      }
      let changed = deltas[at++];
      while (changed-- > 0) {
        work[pos++] = deltas[at++];
      }
    }
    workLength = n;
    return at;
  }

  (function index() {
    let at = 0;
    for (let f = 0; f < frameCount; f++) {
      offsets[f] = at;
      at = applyDifference(at);
      if (f % snapEvery === 0) {
        snapshots.push(work.slice(0, workLength));
      }
    }
    workFrame = frameCount - 1;
  })();
  timings.indexed = performance.now();

  function goToFrame(f) {
    if (f === workFrame) {
      return;
    }
    let from = f > workFrame && f - workFrame <= snapEvery ? workFrame : -1;
    if (from < 0) {
      const s = Math.floor(f / snapEvery);
      const snap = snapshots[s];
      if (snap.length > work.length) {
        work = new Float64Array(snap.length * 2);
      }
      work.set(snap);
      workLength = snap.length;
      from = s * snapEvery;
    }
    for (let g = from + 1; g <= f; g++) {
      applyDifference(offsets[g]);
    }
    workFrame = f;
  }

  // The frame the meter showed at `t`: the last one taken at or before it.
  function frameAt(t) {
    let lo = 0;
    let hi = frameCount - 1;
    if (frameCount === 0 || t < times[0]) {
      return 0;
    }
    while (lo < hi) {
      const mid = (lo + hi + 1) >> 1;
      if (times[mid] <= t) {
        lo = mid;
      } else {
        hi = mid - 1;
      }
    }
    return lo;
  }

  // ---- The meter canvas ----
  const meterCanvas = document.getElementById('meter');
  const meterContext = meterCanvas.getContext('2d');
  const params = new URLSearchParams(location.search);
  let meterScale = 1;

  function rgba(r, g, b, a) {
    return 'rgba(' + r * 255 + ',' + g * 255 + ',' + b * 255 + ',' + a + ')';
  }

  function sizeMeter(w, h) {
    const dpr = window.devicePixelRatio || 1;
    const asked = Number(params.get('zoom'));
    const zoom = asked > 0 ? asked : Math.max(1, Math.min(4, Math.floor(360 / Math.max(w, h, 1))));
    meterScale = zoom * dpr;
    const side = (size) => (size * meterScale > 1 ? Math.ceil(size * meterScale) : 1);
    const pw = side(w);
    const ph = side(h);
    if (meterCanvas.width !== pw || meterCanvas.height !== ph) {
      meterCanvas.width = pw;
      meterCanvas.height = ph;
      meterCanvas.style.width = pw / dpr + 'px';
      meterCanvas.style.height = ph / dpr + 'px';
    }
  }

  // Replays one frame's ops, as the host's own replay draws them.
  function paintMeter() {
    const b = work;
    const n = workLength;
    const ctx = meterContext;
    sizeMeter(b[0], b[1]);
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.clearRect(0, 0, meterCanvas.width, meterCanvas.height);
    ctx.setTransform(meterScale, 0, 0, meterScale, 0, 0);
    ctx.beginPath();
    const patterns = new Map();
    let i = 2;
    while (i < n) {
      switch (b[i]) {
        case 0:
          ctx.fillStyle = rgba(b[i + 1], b[i + 2], b[i + 3], b[i + 4]);
          i += 5;
          break;
        case 1:
          ctx.beginPath();
          ctx.rect(b[i + 1], b[i + 2], b[i + 3], b[i + 4]);
          ctx.fill();
          ctx.beginPath();
          i += 5;
          break;
        case 2:
          patterns.set(b[i + 1], ctx.createLinearGradient(b[i + 2], b[i + 3], b[i + 4], b[i + 5]));
          i += 6;
          break;
        case 3: {
          const gradient = patterns.get(b[i + 1]);
          if (gradient) {
            gradient.addColorStop(b[i + 2], rgba(b[i + 3], b[i + 4], b[i + 5], b[i + 6]));
          }
          i += 7;
          break;
        }
        case 4: {
          const gradient = patterns.get(b[i + 1]);
          if (gradient) {
            ctx.fillStyle = gradient;
          }
          i += 2;
          break;
        }
        case 5:
          ctx.rect(b[i + 1], b[i + 2], b[i + 3], b[i + 4]);
          i += 5;
          break;
        case 6:
          ctx.fill();
          ctx.beginPath();
          i += 1;
          break;
        case 7:
          patterns.delete(b[i + 1]);
          i += 2;
          break;
        default:
          throw new Error('frame ' + workFrame + ': unknown op ' + b[i] + ' at ' + i);
      }
    }
  }

  // ---- Levels for the plot ----
  const toDb = meta.linear ?
    (v) => (v === null ? -999 : v > 0 ? 20 * Math.log10(v) : -999) :
    (v) => (v === null ? -999 : v);
  const unitText = meta.linear ? '' : ' dB';
  const levelText = (v) => (v === null ? '—' : meta.linear ? v.toFixed(4) :
    v <= -999 ? 'silent' : v.toFixed(1) + ' dB');
  const reports = data.reports;  // per channel: t, level, t, level, ...
  // The held peak: the sample peak of each frame interval, held for one
  // second as the meter holds its peak.
  const holdBins = Math.max(1, Math.round(1000 / frameMs));
  const held = data.peaks.map((bins) => {
    const out = new Float64Array(bins.length);
    for (let k = 0; k < bins.length; k++) {
      let top = -999;
      for (let j = Math.max(0, k - holdBins + 1); j <= k; j++) {
        top = Math.max(top, bins[j]);
      }
      out[k] = top;
    }
    return out;
  });

  function levelAt(c, t) {
    const r = reports[c];
    let lo = 0;
    let hi = r.length / 2 - 1;
    if (hi < 0 || r[0] > t) {
      return undefined;
    }
    while (lo < hi) {
      const mid = (lo + hi + 1) >> 1;
      if (r[2 * mid] <= t) {
        lo = mid;
      } else {
        hi = mid - 1;
      }
    }
    return r[2 * lo + 1];
  }

  function heldAt(c, t) {
    const h = held[c];
    const k = Math.floor(t / frameMs);
    return k >= 0 && k < h.length ? h[k] : -999;
  }

  // ---- The plot ----
  const plot = document.getElementById('plot');
  const plotContext = plot.getContext('2d');
  const plotBox = document.getElementById('plot-box');
  const tip = document.getElementById('tip');
  const back = document.createElement('canvas');
  const margin = {left: 46, right: 10, top: 10, bottom: 24};
  const low = Math.min(meta.range[0], meta.range[1]);
  const high = Math.max(meta.range[0], meta.range[1], low + 1);
  let plotWidth = 0;
  let plotHeight = 0;

  const xOf = (t) => margin.left + (duration > 0 ? t / duration : 0) *
    (plotWidth - margin.left - margin.right);
  const tOf = (x) => Math.min(duration, Math.max(0, (x - margin.left) /
    Math.max(1, plotWidth - margin.left - margin.right) * duration));
  const yOf = (db) => margin.top + (high - Math.min(high, Math.max(low, db))) / (high - low) *
    (plotHeight - margin.top - margin.bottom);

  function niceStep(span, count) {
    const raw = span / count;
    const decade = Math.pow(10, Math.floor(Math.log10(raw)));
    for (const m of [1, 2, 2.5, 5, 10]) {
      if (m * decade >= raw) {
        return m * decade;
      }
    }
    return 10 * decade;
  }

  function drawBack() {
    const dpr = window.devicePixelRatio || 1;
    const rect = plot.getBoundingClientRect();
    plotWidth = Math.max(100, rect.width);
    plotHeight = Math.max(100, rect.height);
    plot.width = Math.round(plotWidth * dpr);
    plot.height = Math.round(plotHeight * dpr);
    back.width = plot.width;
    back.height = plot.height;
    const ctx = back.getContext('2d');
    ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
    ctx.fillStyle = '#15171a';
    ctx.fillRect(0, 0, plotWidth, plotHeight);
    ctx.font = '11px system-ui, sans-serif';
    ctx.lineWidth = 1;
    // dB grid
    const dbStep = niceStep(high - low, 6);
    ctx.textAlign = 'right';
    ctx.textBaseline = 'middle';
    for (let db = Math.ceil(low / dbStep) * dbStep; db <= high + 1e-9; db += dbStep) {
      const y = Math.round(yOf(db)) + 0.5;
      ctx.strokeStyle = Math.abs(db) < 1e-9 ? '#6b7380' : '#2c3036';
      ctx.beginPath();
      ctx.moveTo(margin.left, y);
      ctx.lineTo(plotWidth - margin.right, y);
      ctx.stroke();
      ctx.fillStyle = '#8d949e';
      ctx.fillText(String(Math.round(db * 10) / 10), margin.left - 6, y);
    }
    ctx.save();
    ctx.translate(11, (plotHeight - margin.bottom + margin.top) / 2);
    ctx.rotate(-Math.PI / 2);
    ctx.textAlign = 'center';
    ctx.fillText('dB', 0, 0);
    ctx.restore();
    // time axis
    const tStep = niceStep(Math.max(duration, 1), 8);
    ctx.textAlign = 'center';
    ctx.textBaseline = 'top';
    for (let t = 0; t <= duration + 1e-9; t += tStep) {
      const x = Math.round(xOf(t)) + 0.5;
      ctx.strokeStyle = '#2c3036';
      ctx.beginPath();
      ctx.moveTo(x, margin.top);
      ctx.lineTo(x, plotHeight - margin.bottom);
      ctx.stroke();
      ctx.fillStyle = '#8d949e';
      ctx.fillText(t >= 1000 ? t / 1000 + ' s' : t + ' ms', x, plotHeight - margin.bottom + 5);
    }
    ctx.save();
    ctx.beginPath();
    ctx.rect(margin.left, margin.top, plotWidth - margin.left - margin.right,
      plotHeight - margin.top - margin.bottom);
    ctx.clip();
    // held peaks: thin dashed lines over each channel's level
    for (let c = 0; c < held.length; c++) {
      const h = held[c];
      ctx.strokeStyle = colour(c);
      ctx.globalAlpha = 0.75;
      ctx.setLineDash([3, 2]);
      ctx.beginPath();
      for (let k = 0; k < h.length; k++) {
        const x0 = xOf(k * frameMs);
        const y = yOf(h[k]);
        if (k === 0) {
          ctx.moveTo(x0, y);
        } else {
          ctx.lineTo(x0, y);
        }
        ctx.lineTo(xOf(Math.min(duration, (k + 1) * frameMs)), y);
      }
      ctx.stroke();
    }
    ctx.setLineDash([]);
    ctx.globalAlpha = 1;
    // reported levels: each holds until the next report
    ctx.lineWidth = 1.5;
    for (let c = 0; c < reports.length; c++) {
      const r = reports[c];
      if (r.length === 0) {
        continue;
      }
      ctx.strokeStyle = colour(c);
      ctx.beginPath();
      ctx.moveTo(xOf(r[0]), yOf(toDb(r[1])));
      for (let i = 2; i < r.length; i += 2) {
        const x = xOf(r[i]);
        ctx.lineTo(x, yOf(toDb(r[i - 1])));
        ctx.lineTo(x, yOf(toDb(r[i + 1])));
      }
      ctx.lineTo(xOf(duration), yOf(toDb(r[r.length - 1])));
      ctx.stroke();
    }
    ctx.restore();
  }

  function drawPlot(t) {
    const dpr = window.devicePixelRatio || 1;
    plotContext.setTransform(1, 0, 0, 1, 0, 0);
    plotContext.drawImage(back, 0, 0);
    plotContext.setTransform(dpr, 0, 0, dpr, 0, 0);
    const x = Math.round(xOf(t) * dpr) / dpr;
    plotContext.fillStyle = '#ffffff';
    plotContext.fillRect(x - 1, margin.top, 2, plotHeight - margin.top - margin.bottom);
    plotBox.dataset.cursorX = String(x);
  }

  // ---- Time, sound and playing ----
  const audio = document.getElementById('audio');
  const note = document.getElementById('audio-note');
  const playButton = document.getElementById('play');
  const clock = document.getElementById('clock');
  let audioUsable = false;
  let playing = false;
  let position = 0;       // ms, while paused
  let clockStart = 0;     // performance.now() when the clock last started
  let clockFrom = 0;      // the position then

  if (meta.audio.kind === 'link') {
    audio.src = meta.audio.src;
    audioUsable = true;
    note.textContent = 'sound: ' + decodeURIComponent(meta.audio.src);
  } else if (meta.audio.kind === 'embedded') {
    const text = document.getElementById('zell-audio').textContent.trim();
    const raw = atob(text);
    const bytes = new Uint8Array(raw.length);
    for (let i = 0; i < raw.length; i++) {
      bytes[i] = raw.charCodeAt(i);
    }
    audio.src = URL.createObjectURL(new Blob([bytes], {type: meta.audio.mime}));
    audioUsable = true;
    note.textContent = 'sound: in the page';
  } else {
    note.textContent = 'silent: ' + meta.audio.why;
  }
  // A run that began inside its file (--start) has its time 0 there.
  const audioOffset = meta.audio.offset_ms || 0;

  audio.addEventListener('error', () => {
    audioUsable = false;
    note.textContent = 'the sound could not be loaded; the meter plays silent';
  });
  audio.addEventListener('ended', () => {
    // The run goes on past the sound (its tail): the clock carries on.
    if (playing) {
      clockFrom = audio.duration * 1000 - audioOffset;
      clockStart = performance.now();
    }
  });

  function audioRunning() {
    return audioUsable && !audio.paused && !audio.ended && audio.readyState >= 2;
  }

  function now() {
    if (!playing) {
      return position;
    }
    const t = audioRunning() ? audio.currentTime * 1000 - audioOffset :
      clockFrom + (performance.now() - clockStart);
    return Math.min(duration, t);
  }

  function startSound(t) {
    if (!audioUsable) {
      return;
    }
    const at = (t + audioOffset) / 1000;
    const inside = !isFinite(audio.duration) || at < audio.duration;
    if (!inside) {
      return;
    }
    audio.currentTime = at;
    const started = audio.play();
    if (started && started.catch) {
      started.catch((why) => {
        note.textContent = 'the browser would not play the sound (' + why.name +
          '); the meter plays silent';
      });
    }
  }

  function play() {
    if (playing) {
      return;
    }
    if (position >= duration) {
      position = 0;
    }
    playing = true;
    clockFrom = position;
    clockStart = performance.now();
    startSound(position);
    playButton.textContent = 'Pause';
    requestAnimationFrame(tick);
  }

  function pause() {
    if (!playing) {
      return;
    }
    position = now();
    playing = false;
    audio.pause();
    playButton.textContent = 'Play';
    show(position);
  }

  function seek(t) {
    const to = Math.min(duration, Math.max(0, t));
    if (playing) {
      clockFrom = to;
      clockStart = performance.now();
      audio.pause();
      startSound(to);
    }
    position = to;
    show(to);
  }

  let shownFrame = -1;

  function show(t) {
    const f = frameAt(t);
    if (f !== shownFrame) {
      goToFrame(f);
      paintMeter();
      shownFrame = f;
    }
    drawPlot(t);
    clock.textContent = (t / 1000).toFixed(3) + ' s / ' + (duration / 1000).toFixed(3) + ' s';
    plotBox.dataset.timeMs = String(t);
    if (tip.dataset.hoverX) {
      hover(Number(tip.dataset.hoverX), Number(tip.dataset.hoverY));
    }
  }

  function tick() {
    if (!playing) {
      return;
    }
    const t = now();
    show(t);
    if (t >= duration) {
      position = duration;
      playing = false;
      audio.pause();
      playButton.textContent = 'Play';
      return;
    }
    requestAnimationFrame(tick);
  }

  playButton.addEventListener('click', () => (playing ? pause() : play()));

  document.addEventListener('keydown', (e) => {
    if (e.code === 'Space' || e.key === ' ') {
      e.preventDefault();
      if (!e.repeat) {
        playing ? pause() : play();
      }
    } else if (e.key === 'ArrowRight' || e.key === 'ArrowLeft') {
      e.preventDefault();
      const step = (e.shiftKey ? 10000 : 1000) * (e.key === 'ArrowRight' ? 1 : -1);
      seek(now() + step);
    } else if (e.key === 'Home') {
      e.preventDefault();
      seek(0);
    } else if (e.key === 'End') {
      e.preventDefault();
      seek(duration);
    }
  });
  // A focused button would take the space's key-up as a click as well.
  document.addEventListener('keyup', (e) => {
    if (e.code === 'Space' || e.key === ' ') {
      e.preventDefault();
    }
  });

  // Seeking by click or drag, and the hover readout.
  function localX(e) {
    return e.clientX - plot.getBoundingClientRect().left;
  }
  let dragging = false;
  plot.addEventListener('pointerdown', (e) => {
    dragging = true;
    if (plot.setPointerCapture && e.pointerId !== undefined) {
      try {
        plot.setPointerCapture(e.pointerId);
      } catch (ignored) {
        // a synthetic pointer has nothing to capture
      }
    }
    seek(tOf(localX(e)));
  });
  plot.addEventListener('pointermove', (e) => {
    if (dragging) {
      seek(tOf(localX(e)));
    }
    const r = plot.getBoundingClientRect();
    hover(e.clientX - r.left, e.clientY - r.top);
  });
  const stopDrag = () => {
    dragging = false;
  };
  plot.addEventListener('pointerup', stopDrag);
  plot.addEventListener('pointercancel', stopDrag);
  plot.addEventListener('pointerleave', () => {
    tip.hidden = true;
    delete tip.dataset.hoverX;
  });

  function hover(x, y) {
    if (x < margin.left || x > plotWidth - margin.right) {
      tip.hidden = true;
      return;
    }
    const t = tOf(x);
    let best = -1;
    let bestDistance = Infinity;
    for (let c = 0; c < meta.channels; c++) {
      const level = levelAt(c, t);
      for (const db of [level === undefined ? undefined : toDb(level), heldAt(c, t)]) {
        if (db === undefined) {
          continue;
        }
        const distance = Math.abs(yOf(db) - y);
        if (distance < bestDistance) {
          bestDistance = distance;
          best = c;
        }
      }
    }
    if (best < 0) {
      tip.hidden = true;
      return;
    }
    const level = levelAt(best, t);
    const h = heldAt(best, t);
    tip.textContent = (t / 1000).toFixed(3) + ' s · channel ' + best + ' · level ' +
      (level === undefined ? 'not reported yet' : levelText(level)) + ' · held peak ' +
      (h <= -999 ? 'silent' : h.toFixed(1) + ' dBFS');
    tip.dataset.hoverX = String(x);
    tip.dataset.hoverY = String(y);
    tip.dataset.channel = String(best);
    tip.hidden = false;
    const left = Math.min(x + 12, plotWidth - tip.offsetWidth - 4);
    tip.style.left = Math.max(0, left) + 'px';
    tip.style.top = Math.max(0, y - 30) + 'px';
  }

  // ---- Words: title, settings, summary ----
  function fillText() {
    document.title = 'zell.meter~: ' + meta.label;
    document.getElementById('title').textContent = 'zell.meter~ · ' + meta.label;
    const words = [
      meta.channels + (meta.channels === 1 ? ' channel' : ' channels'),
      meta.samplerate + ' Hz',
      'vector ' + meta.vector,
      (duration / 1000).toFixed(3) + ' s',
      meta.fps + ' frames/s',
      meta.linear ? 'linear' : 'deciBel',
      meta.horizontal ? 'horizontal' : 'vertical',
      'range ' + meta.range[0] + ' to ' + meta.range[1] + ' dB',
    ];
    for (const [name, value] of meta.attributes) {
      words.push(name + '=' + value);
    }
    document.getElementById('settings').textContent = words.join(' · ');

    const table = document.getElementById('summary');
    const head = ['channel', 'sample peak (dBFS)', 'at (s)', 'samples ≥ full scale',
      'highest level' + (meta.linear ? ' (linear)' : ' (dB)'), 'first report (ms)', 'reports'];
    const headRow = document.createElement('tr');
    for (const word of head) {
      const th = document.createElement('th');
      th.textContent = word;
      headRow.appendChild(th);
    }
    table.tHead.appendChild(headRow);
    const fixed = (v, d) => (v === null ? '—' : v.toFixed(d));
    for (const row of meta.summary) {
      const tr = document.createElement('tr');
      const cells = [
        String(row.channel),
        row.sample_peak_dbfs === null ? 'silent' : fixed(row.sample_peak_dbfs, 2),
        row.sample_peak_at_ms === null ? '—' : fixed(row.sample_peak_at_ms / 1000, 3),
        String(row.samples_over_full_scale),
        row.highest_level === null ? '—' : levelText(row.highest_level).replace(unitText, ''),
        fixed(row.first_report_ms, 3),
        String(row.reports),
      ];
      cells.forEach((text, i) => {
        const td = document.createElement('td');
        if (i === 0) {
          const swatch = document.createElement('span');
          swatch.className = 'swatch';
          swatch.style.background = colour(row.channel);
          td.appendChild(swatch);
        }
        td.appendChild(document.createTextNode(text));
        tr.appendChild(td);
      });
      table.tBodies[0].appendChild(tr);
    }
  }

  if (meta.horizontal) {
    document.getElementById('stage').classList.add('horizontal');
  }
  fillText();
  // The meter's size settles the layout, so it is painted before the plot
  // measures itself; the plot follows every later change of its width.
  goToFrame(0);
  paintMeter();
  shownFrame = 0;
  timings.texts = performance.now();
  drawBack();
  timings.plotted = performance.now();
  show(0);
  timings.ready = performance.now();
  const replot = () => {
    const width = plot.getBoundingClientRect().width;
    if (Math.max(100, width) !== plotWidth) {
      drawBack();
      show(now());
    }
  };
  window.addEventListener('resize', replot);
  if (window.ResizeObserver) {
    new ResizeObserver(replot).observe(plotBox);
  }

  // What a test or a script may ask of the page.
  window.zellPage = {
    ready: true,
    timings: timings,
    duration: duration,
    frameCount: frameCount,
    seek: (t) => seek(t),
    time: () => now(),
    playing: () => playing,
    frame: () => shownFrame,
    meterScale: () => meterScale,
    plotMargin: margin,
  };
})();
