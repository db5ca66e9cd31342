// The page around the tutor (run before the program, as Emscripten's pre-js):
// the canvas that shows the screen, the keyboard, the speaker, the print
// dialog, the table's lock and links, the closing screen, and window.tutor
// for scripts and tests.
//
// The program calls in through Module.page (platform/web/*.cpp); the page
// calls the program through its exported web_* functions.
Module.page = (function () {
  'use strict';
  const page = {};
  const columns = 80, rows = 25, width = 640, height = 400;
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  let image = null;           // ImageData over the program's pixels
  let running = false;        // the program has started and not ended
  let ended = false;
  let keyWaiter = null;       // resolves the program's wait for a key
  let blinkTimer = 0;
  const blinkMs = 133;        // a quarter of the character blink's period
  // Figures for the benchmark (bench/web_bench.py). With "figures" in the
  // page's query every present and delay is logged, as the terminal's
  // TUTOR_STATS log does: [kind, ms since navigation, value], P for a
  // present (cells drawn), D for a delay (its milliseconds); at most
  // 200000 entries.
  const figures = { firstFrameMs: null, presents: 0, pixelsCopied: 0,
                    log: /[?&]figures\b/.test(location.search) ? [] : null };
  function note(kind, value) {
    if (figures.log && figures.log.length < 200000) figures.log.push([kind, performance.now(), value]);
  }
  const tones = [];           // the tones the speaker played: hz, ms, at (ms since navigation); the first 10000

  // ---- the screen: whole multiples of 640x400 device pixels where they fit
  function fitScreen() {
    const box = document.getElementById('screen-box');
    const ratio = window.devicePixelRatio || 1;
    const across = box.clientWidth * ratio / width, down = box.clientHeight * ratio / height;
    let scale = Math.min(across, down);
    if (scale >= 1) scale = Math.floor(scale);
    canvas.style.width = (width * scale / ratio) + 'px';
    canvas.style.height = (height * scale / ratio) + 'px';
  }
  window.addEventListener('resize', fitScreen);
  fitScreen();

  // Copies the pixels that changed onto the canvas; `cells` is the number
  // of cells a present drew, or -1 for a step of the blink.
  page.show = function (pixels, x, y, w, h, cells, blinking) {
    if (!image) image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4), width, height);
    if (w > 0) {
      context.putImageData(image, 0, 0, x, y, w, h);
      figures.pixelsCopied += w * h;
    }
    if (cells >= 0) {
      figures.presents++;
      note('P', cells);
      if (figures.firstFrameMs === null) {
        figures.firstFrameMs = performance.now();
        requestAnimationFrame(() => { figures.firstPaintMs = performance.now(); });
      }
    }
    if (blinking && !blinkTimer) blinkTimer = setInterval(() => Module._web_blink_tick(), blinkMs);
    if (!blinking && blinkTimer) { clearInterval(blinkTimer); blinkTimer = 0; }
  };

  // ---- the keyboard
  // Keys the browser keeps although the tutor would take them: none beyond
  // what web_keys.cpp refuses (Ctrl, Alt and Meta combinations, F11, F12).
  window.addEventListener('keydown', function (event) {
    startAudio();
    if (!running || event.isComposing) return;
    const modifiers = (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0) |
                      (event.metaKey ? 8 : 0) |
                      (event.getModifierState && event.getModifierState('AltGraph') ? 16 : 0);
    // Straight to the export: ccall would answer with a promise while the
    // program sleeps (ASYNCIFY), and keep the text on the stack until it ends.
    const key = allocateUTF8(event.key);
    const ours = Module._web_key_down(key, modifiers);
    _free(key);
    if (!ours) return;
    event.preventDefault();
    if (keyWaiter) { const wake = keyWaiter; keyWaiter = null; wake(); }
  });
  page.keyArrived = () => new Promise(resolve => { keyWaiter = resolve; });
  canvas.addEventListener('mousedown', () => canvas.focus());
  window.addEventListener('load', () => { window.focus(); canvas.focus(); });
  canvas.focus();

  // ---- delays and the speaker
  // A delay that follows the last one closely runs from that one's deadline,
  // so that the work between delays does not stretch a sequence of them; the
  // tone chosen plays exactly for the delay, as on the terminal's speaker.
  const chainMs = 10;
  let deadline = -Infinity, toneHz = 0;
  let audio = null, oscillator = null, gain = null, analyser = null, audioEnd = 0;
  const volume = 0.15;

  // The audio device runs only while a tone plays: a running AudioContext
  // keeps a thread of the renderer busy even in silence, so the context is
  // suspended once the last tone has ended and resumed for the next.
  let idleTimer = 0;
  function suspendWhenSilent() {
    clearTimeout(idleTimer);
    const left = Math.max(0, (audioEnd - audio.currentTime) * 1000);
    idleTimer = setTimeout(() => {
      if (audio.currentTime >= audioEnd && audio.state === 'running') audio.suspend();
    }, left + 100);
  }

  // Web Audio starts only after a key press: the first key makes the
  // context, and every key lets a suspended one run again.
  function startAudio() {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!audio && Context) {
      audio = new Context();
      oscillator = audio.createOscillator();
      oscillator.type = 'square';
      gain = audio.createGain();
      gain.gain.value = 0;
      analyser = audio.createAnalyser();
      analyser.fftSize = 8192;
      oscillator.connect(gain);
      gain.connect(analyser);
      analyser.connect(audio.destination);
      oscillator.start();
      suspendWhenSilent();
    }
  }

  function sound(hz, ms, chained) {
    if (tones.length < 10000) tones.push({ hz: hz, ms: ms, at: performance.now() });
    if (!audio || audio.state === 'closed') return;
    if (audio.state === 'suspended') audio.resume();
    const now = audio.currentTime;
    const start = chained && audioEnd >= now && audioEnd - now < 0.2 ? audioEnd : now;
    oscillator.frequency.setValueAtTime(hz, start);
    gain.gain.setValueAtTime(volume, start);
    gain.gain.setValueAtTime(0, start + ms / 1000);
    audioEnd = start + ms / 1000;
    suspendWhenSilent();
  }

  page.tone = hz => { toneHz = hz; };
  page.delay = function (ms) {
    note('D', ms);
    const now = performance.now();
    // (A timer may also wake a fraction of a millisecond early: browsers
    // count its delay in whole milliseconds, so it is rounded up here.)
    const chained = now - deadline <= chainMs;
    deadline = (chained ? deadline : now) + ms;
    if (toneHz > 0) sound(toneHz, ms, chained);
    return new Promise(resolve => setTimeout(resolve, Math.max(0, Math.ceil(deadline - performance.now()))));
  };
  // The bell character: the console's short beep.
  page.beep = () => sound(800, 100, false);

  // ---- the printer: the score sheet in a hidden frame, then the print dialog
  page.printerReady = () => typeof window.print === 'function' && !!document.getElementById('sheet').contentWindow;
  page.print = function (text) {
    const frame = document.getElementById('sheet').contentWindow;
    const doc = frame.document;
    doc.open();
    doc.write('<!doctype html><meta charset="utf-8"><title>Score</title>' +
              '<style>pre { font: 12pt/1.2 monospace; }</style><pre></pre>');
    doc.close();
    doc.querySelector('pre').textContent = text;
    let shown = false;
    frame.addEventListener('beforeprint', () => { shown = true; });
    frame.focus();
    frame.print();
    page.printed.push({ text: text, dialog: shown });
    canvas.focus();
    return shown;
  };
  page.printed = [];

  // ---- the table: its folder on IndexedDB and one lock for all tabs
  const tableFolder = '/tutor', tablePath = '/tutor/pfile.dat', lockName = 'talliveronska pfile.dat';
  let releaseLock = null;
  page.reason = function (error) {
    if (!error) return 0;
    return allocateUTF8(String(error.message || error));
  };
  page.mountTable = async function () {
    try {
      FS.mkdir(tableFolder);
      FS.mount(IDBFS, {}, tableFolder);
      return await page.syncTable(true);
    } catch (error) {
      return error;
    }
  };
  // Resolves to null when done, else to the error.
  page.syncTable = populate => new Promise(resolve => FS.syncfs(populate, error => resolve(error || null)));
  page.lockTable = function () {
    if (!navigator.locks) return Promise.resolve();
    return new Promise(granted => {
      navigator.locks.request(lockName, () => new Promise(release => { releaseLock = release; granted(); }));
    });
  };
  page.unlockTable = function () {
    if (releaseLock) { const release = releaseLock; releaseLock = null; release(); }
  };
  async function underTableLock(work) {
    await page.lockTable();
    try { return await work(); } finally { page.unlockTable(); }
  }

  function say(text) { document.getElementById('message').textContent = text; }

  document.getElementById('download').addEventListener('click', async function (event) {
    event.preventDefault();
    const bytes = await underTableLock(async () => {
      const error = await page.syncTable(true);
      if (error) throw error;
      return FS.analyzePath(tablePath).exists ? FS.readFile(tablePath) : null;
    }).catch(error => { say('The table cannot be read: ' + (error.message || error)); return undefined; });
    if (bytes === undefined) return;
    if (!bytes) { say('There is no table yet.'); return; }
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    link.download = 'pfile.dat';
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
    canvas.focus();
  });

  const tableSize = 2580;
  page.loadTable = async function (bytes) {
    if (bytes.length < tableSize) throw new Error('a table has ' + tableSize + ' bytes, this file ' + bytes.length);
    await underTableLock(async () => {
      FS.writeFile(tablePath, bytes);
      const error = await page.syncTable(false);
      if (error) throw error;
    });
  };
  document.getElementById('load').addEventListener('change', async function () {
    const file = this.files[0];
    this.value = '';
    if (!file) return;
    try {
      await page.loadTable(new Uint8Array(await file.arrayBuffer()));
      say('Table loaded from ' + file.name + '.');
    } catch (error) {
      say('Not loaded: ' + (error.message || error));
    }
    canvas.focus();
  });

  // ---- the end: the closing screen, and again from the start
  page.end = function (code, report) {
    running = false;
    ended = true;
    if (blinkTimer) { clearInterval(blinkTimer); blinkTimer = 0; }
    if (audio) audio.close();
    document.getElementById('screen-box').style.display = 'none';
    document.getElementById('end').style.display = 'flex';
    document.getElementById('end-report').textContent = report;
    document.getElementById('again').focus();
  };
  document.getElementById('again').addEventListener('click', () => location.reload());

  // ---- for scripts and tests
  let codePoints = null;
  window.tutor = {
    // The cells as last presented: 25 strings of 80 characters and 25 rows
    // of 80 attribute bytes.
    screen: function () {
      if (!codePoints) {
        codePoints = [];
        for (let code = 0; code < 256; code++) codePoints.push(String.fromCodePoint(Module._web_code_point(code)));
      }
      const chars = [], attrs = [];
      for (let row = 0; row < rows; row++) {
        let line = '';
        const attr = [];
        for (let column = 0; column < columns; column++) {
          const cell = Module._web_cell(row * columns + column);
          line += codePoints[cell & 0xFF];
          attr.push(cell >> 8);
        }
        chars.push(line);
        attrs.push(attr);
      }
      return { chars: chars, attrs: attrs };
    },
    get ended() { return ended; },
    get running() { return running; },
    figures: figures,
    tones: tones,
    printed: page.printed,
    // The speaker's strongest frequency just now (Hz), or null without sound.
    loudestHz: function () {
      if (!analyser || !audio || audio.state !== 'running') return null;  // silent
      const levels = new Float32Array(analyser.frequencyBinCount);
      analyser.getFloatFrequencyData(levels);
      let best = 0;
      for (let i = 1; i < levels.length; i++) if (levels[i] > levels[best]) best = i;
      return levels[best] < -100 ? 0 : best * audio.sampleRate / analyser.fftSize;
    },
    get audioState() { return audio ? audio.state : 'none'; },
    loadTable: bytes => page.loadTable(bytes),
  };

  page.started = () => { running = true; };

  // The program's end as an exception (see web_program_threw): a C++ throw
  // leaves the program as a number, the thrown object's address; the program
  // says itself how it ended.
  function programThrew(error) {
    if (!running) return false;
    if (typeof error === 'number') {
      Module._web_program_threw();
    } else {
      console.error(error);
      page.end(1, 'internal error: ' + (error && error.message || error));
    }
    return true;
  }
  window.addEventListener('error', event => { if (programThrew(event.error)) event.preventDefault(); });
  window.addEventListener('unhandledrejection', event => { if (programThrew(event.reason)) event.preventDefault(); });
  return page;
})();

