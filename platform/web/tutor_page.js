// The page around the tutor (run before the program, as Emscripten's pre-js):
// the canvas that shows the screen, fitted to the window, the cursor over
// it, the keyboard, the on-screen keys and text from soft keyboards, the
// screen's text for screen readers, the speaker, the print dialog, the
// table's storage, lock and links, the teacher's tools, the closing screen,
// and window.tutor for scripts and tests.
//
// The program calls in through Module.page (platform/web/*.cpp); the page
// calls the program through its exported web_* functions.
Module.page = (function () {
  'use strict';
  const page = {};
  const columns = 80, rows = 25, width = 640, height = 400;
  const byId = id => document.getElementById(id);
  const canvas = byId('screen'), frame = byId('frame'), box = byId('screen-box');
  let context = canvas.getContext('2d', { alpha: false });
  // The program's pixels go to `source` (640x400); the canvas shows them at
  // a whole multiple (drawScale) of that.
  const source = document.createElement('canvas');
  source.width = width;
  source.height = height;
  const sourceContext = source.getContext('2d', { alpha: false });
  let drawScale = 1;
  let image = null;           // ImageData over the program's pixels
  let running = false;        // the program has started and not ended
  let ended = false;
  let keyWaiter = null;       // resolves the program's wait for a key
  let awaited;                // the keys the waiting prompt takes (32 bytes), null: any key; undefined: no wait
  let blinkTimer = 0;
  const blinkMs = 267;        // half the character blink's period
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

  // ---- the screen, as large as the window lets it be
  // A whole multiple of 640x400 device pixels where one comes within 10 % of
  // the largest fit, drawn as it is; otherwise (and always on a phone, whose
  // screen takes the whole width) the largest fit, drawn at the next whole
  // multiple and scaled down smoothly by the browser, so that every stroke
  // keeps one width. Placed on whole device pixels.
  const fit = { scale: 1, whole: true, ratio: 0 };
  const keysRow = byId('keys');
  let keysWidth = 0;
  let ratioQuery = null;
  function fitScreen() {
    if (keysRow.style.minHeight && keysWidth !== keysRow.clientWidth) {
      keysWidth = keysRow.clientWidth;
      reserveKeys();
    }
    const ratio = window.devicePixelRatio || 1;
    const room = 6 * ratio;   // for the focus ring
    const across = (box.clientWidth * ratio - room) / width, down = (box.clientHeight * ratio - room) / height;
    const largest = Math.max(0.25, Math.min(across, down));
    const whole = Math.floor(largest);
    const scale = whole >= 1 && whole >= 0.9 * largest && !phone.matches ? whole : largest;
    const w = Math.floor(width * scale), h = Math.floor(height * scale);
    frame.style.width = w / ratio + 'px';
    frame.style.height = h / ratio + 'px';
    frame.style.left = Math.floor((box.clientWidth * ratio - w) / 2) / ratio + 'px';
    frame.style.top = Math.floor((box.clientHeight * ratio - h) / 2) / ratio + 'px';
    fit.scale = scale;
    fit.whole = scale === whole;
    fit.ratio = ratio;
    canvas.classList.toggle('smooth', !fit.whole);
    const draw = fit.whole ? 1 : Math.ceil(scale);
    if (draw !== drawScale) {
      drawScale = draw;
      canvas.width = width * draw;
      canvas.height = height * draw;
      context = canvas.getContext('2d', { alpha: false });
      copy(0, 0, width, height);
    }
    // A change of the device pixel ratio alone (another monitor) fires no
    // resize; browsers tell it through this query (and the observer of the
    // canvas's device pixels below), and every prompt checks it too.
    if (ratioQuery) ratioQuery.removeEventListener('change', fitScreen);
    ratioQuery = window.matchMedia('(resolution: ' + ratio + 'dppx)');
    ratioQuery.addEventListener('change', fitScreen);
  }
  function copy(x, y, w, h) {
    context.imageSmoothingEnabled = false;
    const d = drawScale;
    context.drawImage(source, x, y, w, h, x * d, y * d, w * d, h * d);
  }
  // On a phone the credits start folded.
  const phone = window.matchMedia('(orientation: portrait) and (max-width: 600px), ' +
                                  '(orientation: landscape) and (max-height: 500px) and (pointer: coarse)');
  const foldCredits = () => { byId('credits').open = !phone.matches; };
  phone.addEventListener('change', foldCredits);
  foldCredits();
  window.addEventListener('resize', fitScreen);
  if (window.ResizeObserver) {
    const watch = new ResizeObserver(fitScreen);
    watch.observe(box);
    // The screen's size in device pixels changes with the ratio too.
    try { watch.observe(canvas, { box: 'device-pixel-content-box' }); } catch (error) { /* an older browser */ }
  }
  fitScreen();

  // Copies the pixels that changed onto the canvas; `cells` is the number
  // of cells a present drew, or -1 for a step of the blink.
  page.show = function (pixels, x, y, w, h, cells, blinking) {
    if (!image) image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4), width, height);
    if (w > 0) {
      sourceContext.putImageData(image, 0, 0, x, y, w, h);
      copy(x, y, w, h);
      figures.pixelsCopied += w * h;
    }
    if (cells >= 0) {
      tellSoon();
      figures.presents++;
      note('P', cells);
      if (figures.firstFrameMs === null) {
        figures.firstFrameMs = performance.now();
        requestAnimationFrame(() => { figures.firstPaintMs = performance.now(); });
      }
    }
    // Blinking cells change every half period (two steps of the screen's blink).
    if (blinking && !blinkTimer) blinkTimer = setInterval(() => { Module._web_blink_tick(); Module._web_blink_tick(); }, blinkMs);
    if (!blinking && blinkTimer) { clearInterval(blinkTimer); blinkTimer = 0; }
  };

  // ---- the cursor: an image over the screen that blinks by itself
  // An animated PNG of one pixel (the colour for 2/15 s, then nothing for
  // 2/15 s) is advanced by the browser's compositor: a blinking cursor then
  // wakes no script and redraws none of the screen.
  const palette = ['000000', '0000aa', '00aa00', '00aaaa', 'aa0000', 'aa00aa', 'aa5500', 'aaaaaa',
                   '555555', '5555ff', '55ff55', '55ffff', 'ff5555', 'ff55ff', 'ffff55', 'ffffff'];
  const crcTable = [];
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
    crcTable.push(c >>> 0);
  }
  const word = n => [n >>> 24 & 255, n >>> 16 & 255, n >>> 8 & 255, n & 255];
  function chunk(type, data) {
    const body = [...type].map(c => c.charCodeAt(0)).concat(data);
    let c = ~0;
    for (const b of body) c = crcTable[(c ^ b) & 255] ^ (c >>> 8);
    return word(data.length).concat(body, word(~c >>> 0));
  }
  function stored(raw) {  // zlib without compression
    let a = 1, b = 0;
    for (const x of raw) { a = (a + x) % 65521; b = (b + a) % 65521; }
    return [0x78, 1, 1, raw.length, 0, ~raw.length & 255, 255].concat(raw, word((b << 16 | a) >>> 0));
  }
  const cursorImages = {};
  function blinkingPixel(colour) {
    if (!cursorImages[colour]) {
      const rgb = palette[colour].match(/../g).map(h => parseInt(h, 16));
      const control = n => word(n).concat(word(1), word(1), word(0), word(0), [0, 2, 0, 15, 0, 0]);
      const png = [137, 80, 78, 71, 13, 10, 26, 10].concat(
        chunk('IHDR', word(1).concat(word(1), [8, 6, 0, 0, 0])), chunk('acTL', word(2).concat(word(0))),
        chunk('fcTL', control(0)), chunk('IDAT', stored([0].concat(rgb, [255]))),
        chunk('fcTL', control(1)), chunk('fdAT', word(2).concat(stored([0, 0, 0, 0, 0]))), chunk('IEND', []));
      cursorImages[colour] = 'data:image/png;base64,' + btoa(String.fromCharCode.apply(null, png));
    }
    return cursorImages[colour];
  }
  const cursor = byId('cursor');
  const cursorAt = { colour: -1 };
  page.cursor = function (column, row, top, bottom, colour) {
    if (colour < 0) {
      cursor.style.display = 'none';
      cursorAt.colour = -1;
      return;
    }
    const left = (column - 1) / columns * 100 + '%', y = ((row - 1) * 16 + top) / height * 100 + '%';
    const h = (bottom - top + 1) / height * 100 + '%';
    if (cursorAt.colour !== colour) cursor.src = blinkingPixel(colour);
    if (cursor.style.left !== left) cursor.style.left = left;
    if (cursor.style.top !== y) cursor.style.top = y;
    if (cursor.style.height !== h) cursor.style.height = h;
    cursor.style.display = 'block';
    Object.assign(cursorAt, { column: column, row: row, top: top, bottom: bottom, colour: colour });
  };

  // ---- keys: the keyboard, the on-screen keys, soft keyboards
  // Hands a key to the program (its DOM name or the character typed); false
  // when it is no key of ours.
  function give(key, modifiers) {
    // Straight to the export: ccall would answer with a promise while the
    // program sleeps (ASYNCIFY), and keep the text on the stack until it ends.
    const text = allocateUTF8(key);
    const ours = Module._web_key_down(text, modifiers || 0);
    _free(text);
    if (ours && keyWaiter) { const wake = keyWaiter; keyWaiter = null; awaited = undefined; wake(); }
    return !!ours;
  }
  const takes = code => awaited !== undefined && (awaited === null || !!(awaited[code >> 3] >> (code & 7) & 1));
  // Whether the prompt reads extended keys (arrows, pages), whose scan codes
  // share the set with letters.
  const extended = () => awaited && [71, 72, 73, 75, 77, 79, 80, 81, 82, 83].some(takes);
  const typeIn = byId('type-in');

  // Keys the browser keeps although the tutor would take them: those that
  // web_keys.cpp refuses (Ctrl, Alt and Meta combinations, F11, F12), Tab
  // where the prompt does not take it, and every key while the focus is on
  // something of the page's own (a link, a button).
  window.addEventListener('keydown', function (event) {
    startAudio();
    if (!running || event.isComposing) return;
    const target = event.target;
    if (target !== canvas && target !== typeIn && target !== document.body && target !== document.documentElement) return;
    if (event.key === 'Tab' && !(event.shiftKey ? extended() && takes(15) : takes(9) && awaited)) return;
    const modifiers = (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0) |
                      (event.metaKey ? 8 : 0) |
                      (event.getModifierState && event.getModifierState('AltGraph') ? 16 : 0);
    if (give(event.key, modifiers)) event.preventDefault();
  });
  page.keyArrived = () => new Promise(resolve => { keyWaiter = resolve; });
  // The class server's kept results are sent by the program while it waits
  // for a key (server_store.cpp): a wish to send them wakes that wait.
  let sendWish = false;
  page.sendKept = function () {
    sendWish = true;
    if (keyWaiter) { const wake = keyWaiter; keyWaiter = null; wake(); }
  };
  page.takeSendWish = () => { const wish = sendWish; sendWish = false; return wish; };

  // Text from soft keyboards and input methods, which send no usable keydown
  // (Android's key 229): the hidden field takes it and stays empty.
  function giveText(text) {
    startAudio();
    for (const ch of text) give(ch === '\n' ? 'Enter' : ch);
  }
  typeIn.addEventListener('beforeinput', function (event) {
    if (event.isComposing || !running) return;
    const kind = event.inputType;
    if (kind === 'insertText' && event.data) giveText(event.data);
    else if (kind === 'insertLineBreak' || kind === 'insertParagraph') give('Enter');
    else if (kind === 'deleteContentBackward') give('Backspace');
    else return;
    event.preventDefault();
  });
  typeIn.addEventListener('compositionend', function (event) {
    if (event.data) giveText(event.data);
    typeIn.value = '';
  });
  typeIn.addEventListener('input', function (event) {
    if (event.isComposing) return;
    if (typeIn.value) giveText(typeIn.value);
    typeIn.value = '';
  });

  // The on-screen keys, for a finger: shown when the pointer is coarse or at
  // the first touch, each only while the prompt takes it.
  const letter = (lower, upper) => () => takes(lower) || (!extended() && takes(upper));
  const onScreenKeys = [
    ...'1234567890'.split('').map(d => [d, d, () => takes(d.charCodeAt(0))]),
    [',', ',', () => takes(44)], ['-', '-', () => takes(45)], ['+', '+', () => takes(43)],
    ['Y', 'y', letter(121, 89)], ['N', 'n', letter(110, 78)], ['S', 's', letter(115, 83)],
    ['H', 'h', () => takes(97)],
    ['\u2190 Bksp', 'Backspace', () => takes(8)], ['Enter \u21b5', 'Enter', () => takes(13)],
    ['Esc', 'Escape', () => awaited !== undefined],
    ['\u2191', 'ArrowUp', () => extended() && takes(72)], ['\u2193', 'ArrowDown', () => extended() && takes(80)],
    ['\u2190', 'ArrowLeft', () => extended() && takes(75)], ['\u2192', 'ArrowRight', () => extended() && takes(77)],
    ['PgUp', 'PageUp', () => extended() && takes(73)], ['PgDn', 'PageDown', () => extended() && takes(81)],
    ['\u2328 Letters', '', freeText],
  ].map(function (entry) {
    const label = entry[0], key = entry[1], takes = entry[2];
    // A name is typed on the device's keyboard: its prompt offers that,
    // Backspace, Enter and Esc.
    const nameKey = ['', 'Backspace', 'Enter', 'Escape'].includes(key);
    const shown = () => freeText() ? nameKey : takes();
    const button = document.createElement('button');
    button.textContent = label;
    button.dataset.key = key;
    button.addEventListener('pointerdown', event => event.preventDefault());  // the focus stays where it is
    button.addEventListener('click', function () {
      if (key) { startAudio(); give(key); } else { typeIn.focus(); }
    });
    keysRow.appendChild(button);
    return [button, shown];
  });
  // A prompt for a name: most printable characters.
  function freeText() {
    if (!awaited) return false;
    let count = 0;
    for (let code = 65; code <= 122; code++) count += takes(code) ? 1 : 0;
    return count > 40;
  }
  function showKeys() {
    if (keysRow.hidden) return;
    for (const entry of onScreenKeys) entry[0].hidden = !entry[1]();
  }
  // The row keeps the height of an answer's keys (the digits, comma,
  // minus, H, Backspace, Enter, Esc) at this width, so that the screen
  // keeps its place from prompt to prompt.
  const answerKeys = '1234567890,-h'.split('').concat(['Backspace', 'Enter', 'Escape']);
  function reserveKeys() {
    if (keysRow.hidden) return;
    keysRow.style.minHeight = '';
    for (const entry of onScreenKeys) entry[0].hidden = !answerKeys.includes(entry[0].dataset.key);
    keysRow.style.minHeight = keysRow.offsetHeight + 'px';
    showKeys();
  }
  function touched() {
    if (!keysRow.hidden) return;
    keysRow.hidden = false;
    document.body.classList.add('touch');
    reserveKeys();
    fitScreen();
  }
  if (window.matchMedia('(pointer: coarse)').matches) touched();
  window.addEventListener('touchstart', touched, { passive: true });
  window.addEventListener('pointerdown', event => { if (event.pointerType === 'touch') touched(); });

  // A tap (or a click) on the screen: Enter where the screen waits only for
  // it or for any key, or says "press [Enter]" (the title says it while its
  // animation runs); else the focus, and a soft keyboard for a name.
  function onlyEnter() {
    if (awaited === null) return true;
    if (awaited && !takes(13)) return false;
    if (/press +\[Enter\]/.test(readingLines().join('\n'))) return true;
    if (!awaited) return false;
    for (let code = 0; code < 256; code++) if (code !== 13 && code !== 27 && takes(code)) return false;
    return true;
  }
  canvas.addEventListener('click', function () {
    startAudio();
    if (onlyEnter()) give('Enter');
    else if (freeText() && !keysRow.hidden) typeIn.focus();
    else canvas.focus({ preventScroll: true });
  });
  window.addEventListener('load', () => { window.focus(); canvas.focus({ preventScroll: true }); });
  canvas.focus({ preventScroll: true });

  // ---- the screen's text, for screen readers
  let codePoints = null;
  function glyph(code) {
    if (!codePoints) {
      codePoints = [];
      for (let c = 0; c < 256; c++) codePoints.push(String.fromCodePoint(Module._web_code_point(c)));
    }
    return codePoints[code];
  }
  // The screen in words (screen_reading.cpp): powers as powers, fractions
  // as fractions, the answer as typed. The mirror holds all of it, a line
  // each; the live region says the lines that are new since it last spoke.
  const mirror = byId('mirror'), said = byId('said');
  let toldLines = [], tellTimer = 0;
  function readingLines() {
    const text = Module._web_reading();
    if (!text) return [];
    const lines = UTF8ToString(text).split('\n').filter(line => line);
    _free(text);
    return lines;
  }
  function tellScreen() {
    clearTimeout(tellTimer);
    tellTimer = 0;
    const lines = readingLines();
    if (lines.join('\n') === toldLines.join('\n')) return;
    const before = toldLines.slice();
    const fresh = lines.filter(line => {
      const at = before.indexOf(line);
      if (at < 0) return true;
      before.splice(at, 1);
      return false;
    });
    mirror.textContent = '';
    for (const line of lines) {
      const p = document.createElement('p');
      p.textContent = line;
      mirror.appendChild(p);
    }
    if (fresh.length) said.textContent = fresh.join('\n');
    toldLines = lines;
  }
  // A screen that changes without waiting for a key (the title's letters)
  // is read a little after it was drawn.
  function tellSoon() {
    if (!tellTimer) tellTimer = setTimeout(tellScreen, 300);
  }

  // The program waits for a key: `keys` points at the prompt's set, or is 0
  // when any key will do.
  page.awaiting = function (keys) {
    awaited = keys ? HEAPU8.slice(keys, keys + 32) : null;
    if ((window.devicePixelRatio || 1) !== fit.ratio) fitScreen();
    // The name's field gives the focus back once the name is in: a problem
    // waits for the on-screen keys, no soft keyboard over them.
    if (document.activeElement === typeIn && !freeText()) canvas.focus({ preventScroll: true });
    showKeys();
    tellScreen();
  };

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

  // Web Audio starts only after a key press or a tap: the first makes the
  // context, and every one lets a suspended one run again.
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
  page.printerReady = () => typeof window.print === 'function' && !!byId('sheet').contentWindow;
  page.print = function (text) {
    const sheet = byId('sheet').contentWindow;
    const doc = sheet.document;
    doc.open();
    doc.write('<!doctype html><meta charset="utf-8"><title>Score</title>' +
              '<style>pre { font: 12pt/1.2 monospace; }</style><pre></pre>');
    doc.close();
    doc.querySelector('pre').textContent = text;
    let shown = false;
    sheet.addEventListener('beforeprint', () => { shown = true; });
    sheet.focus();
    sheet.print();
    page.printed.push({ text: text, dialog: shown });
    canvas.focus({ preventScroll: true });
    return shown;
  };
  page.printed = [];

  // ---- the table: its folder on IndexedDB and one lock for all tabs
  // Where the browser keeps nothing (no IndexedDB, IndexedDB refused, a
  // sandboxed frame, a private window) the table lives in memory for this
  // page, and a line under the screen says so from the start. Without the
  // Web Locks API, or where it is denied, changes run without the lock.
  const tableFolder = '/tutor', tablePath = '/tutor/pfile.dat', lockName = 'talliveronska pfile.dat';
  const notKept = 'This browser will not keep the best players: they last until the page is closed.';
  let releaseLock = null, inMemory = false, withoutLock = !navigator.locks, saving = 0;
  const storage = { kept: true, reason: '' };
  function notKeeping(reason) {
    storage.kept = false;
    storage.reason = String(reason && reason.message || reason);
    byId('note').textContent = notKept;
    byId('note').hidden = false;
  }
  page.reason = function (error) {
    if (!error) return 0;
    return allocateUTF8(String(error.message || error));
  };
  // The program starts at once and its first screens come while IndexedDB
  // opens (a new database takes some 150 ms): every use of the table, its
  // lock first, waits for the folder.
  let mounted = Promise.resolve();
  page.mountTable = function () {
    mounted = mountFolder().catch(error => console.warn('tutor: the table folder: ' + (error && error.message || error)));
    return Promise.resolve(null);
  };
  async function mountFolder() {
    try { FS.mkdir(tableFolder); } catch (error) { /* there already */ }
    let problem = null;
    try {
      if (!window.indexedDB) throw new Error('this browser has no IndexedDB');
      FS.mount(IDBFS, {}, tableFolder);
      problem = await Promise.race([syncFolder(true), new Promise(late => setTimeout(
        () => late(new Error('IndexedDB does not answer')), 10000))]);
    } catch (error) {
      problem = error;
    }
    if (problem) {
      try { FS.unmount(tableFolder); } catch (error) { /* not mounted */ }
      inMemory = true;
      notKeeping(problem);
      console.warn('tutor: the table lasts only until the page is closed: ' + storage.reason);
      return;
    }
    // Ask that the table be kept through a shortage of space. What the
    // browser tells of a window that keeps nothing is said from the start,
    // beside the program's first screens: a private window's small quota,
    // or a value written that does not come back through a new connection.
    if (navigator.storage && navigator.storage.persist) navigator.storage.persist().catch(() => false);
    (async () => {
      const quota = navigator.storage && navigator.storage.estimate ?
        await navigator.storage.estimate().then(estimate => estimate.quota, () => undefined) : undefined;
      const lost = quota < 120e6 ? 'a private window (' + quota + ' bytes of storage)' :
        await writtenAndReadBack().catch(error => error);
      if (lost) notKeeping(lost);
    })();
  }
  // One request of IndexedDB as a promise.
  const asked = request => new Promise((done, failed) => {
    request.onsuccess = () => done(request.result);
    request.onerror = () => failed(request.error);
  });
  // Writes a value into a database of its own and reads it back through a
  // connection opened anew; resolves to null when it came back, else to why.
  async function writtenAndReadBack() {
    const open = () => {
      const request = indexedDB.open('talliveronska-probe', 1);
      request.onupgradeneeded = () => request.result.createObjectStore('probe');
      return asked(request);
    };
    const value = 'kept ' + Date.now() + ' ' + Math.random();
    let db = await open();
    const stored = db.transaction('probe', 'readwrite');
    stored.objectStore('probe').put(value, 'probe');
    await new Promise((done, failed) => { stored.oncomplete = done; stored.onerror = () => failed(stored.error); });
    db.close();
    db = await open();
    const back = await asked(db.transaction('probe').objectStore('probe').get('probe'));
    db.close();
    return back === value ? null : 'a value written to IndexedDB did not come back';
  }
  // After a save: the files of the table's folder as IndexedDB holds them
  // now (IDBFS's database is named by its folder), each as written. Every
  // save is checked until one was not kept (a browser may drop writes at
  // any time, a private window from the first).
  async function checkSave() {
    const db = await asked(indexedDB.open(tableFolder));
    try {
      const files = db.transaction('FILE_DATA').objectStore('FILE_DATA');
      for (const name of FS.readdir(tableFolder)) {
        const path = tableFolder + '/' + name;
        if (!FS.isFile(FS.stat(path).mode)) continue;
        const entry = await asked(files.get(path));
        const here = FS.readFile(path), kept = entry && entry.contents;  // (IDBFS keeps an Int8Array)
        if (!kept || kept.length !== here.length || kept.some((b, i) => (b & 255) !== here[i]))
          return 'the save of ' + name + ' was not there when read back';
      }
      return null;
    } finally {
      db.close();
    }
  }
  // Resolves to null when done, else to the error.
  page.syncTable = function (populate) {
    if (!populate) saving++;
    return mounted.then(() => syncFolder(populate)).finally(() => { if (!populate) saving--; });
  };
  function syncFolder(populate) {
    if (inMemory) return Promise.resolve(null);
    return new Promise(resolve => FS.syncfs(populate, error => resolve(error || null)))
      .catch(error => error)
      .then(async error => {
        if (!populate && !error && storage.kept) {
          const lost = await checkSave().catch(problem => problem);
          if (lost) notKeeping(lost);
        }
        return error;
      });
  }
  // The tab asks before it closes while a table is being written.
  window.addEventListener('beforeunload', function (event) {
    if (saving > 0) { event.preventDefault(); event.returnValue = ''; }
  });
  page.lockTable = () => mounted.then(lockNow);
  function lockNow() {
    if (withoutLock) return Promise.resolve();
    return new Promise(granted => {
      const denied = function (error) {
        withoutLock = true;
        console.warn('tutor: the table is changed without a lock: ' + (error && error.message || error));
        granted();
      };
      try {
        navigator.locks.request(lockName, () => new Promise(release => { releaseLock = release; granted(); }))
          .catch(denied);
      } catch (error) {
        denied(error);
      }
    });
  }
  page.unlockTable = function () {
    if (releaseLock) { const release = releaseLock; releaseLock = null; release(); }
  };
  async function underTableLock(work) {
    await page.lockTable();
    try { return await work(); } finally { page.unlockTable(); }
  }
  // The table's bytes as kept now; where the browser keeps none yet, the
  // default one, which the program's first use of the table stores
  // (web_store.cpp).
  const storedTable = async () => (await storedFile(tablePath)) || defaultTable();
  async function storeTable(bytes) {
    FS.writeFile(tablePath, bytes);
    const error = await page.syncTable(false);
    if (error) throw error;
  }

  function say(text) { byId('message').textContent = text; }
  // A click on the page's own links and buttons leaves the focus on the
  // screen, so that the keys still go to the tutor; Tab reaches them.
  for (const id of ['links', 'teacher', 'keys']) byId(id).addEventListener('mousedown', event => event.preventDefault());

  // Hands `bytes` to the browser as a download named `name`.
  function offer(bytes, name, type) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type: type }));
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }
  // The bytes of a file of the table's folder as kept now, or null when there is none.
  async function storedFile(path) {
    const error = await page.syncTable(true);
    if (error) throw error;
    return FS.analyzePath(path).exists ? FS.readFile(path) : null;
  }
  // Served by the class server (server_store.js), the table is the class's:
  // Download gives it as the server has it now, and the record (on the
  // server, the teacher's pages give it) and the teacher's tools, which act
  // on the browser's own table, are not offered.
  const classServer = window.tutorServer;
  async function classTable() {
    const hex = await classServer.table();
    return new Uint8Array(hex.match(/../g).map(pair => parseInt(pair, 16)));
  }
  if (classServer) {
    byId('download').textContent = 'Download the class table (pfile.dat)';
    byId('record-link').hidden = true;
  }
  byId('download').addEventListener('click', async function (event) {
    event.preventDefault();
    const bytes = await (classServer ? classTable() : underTableLock(storedTable))
      .catch(error => { say('The table cannot be read: ' + (error.message || error)); return undefined; });
    if (bytes === undefined) return;
    offer(bytes, 'pfile.dat', 'application/octet-stream');
  });
  // The record of every game, exercise run and quiz played in this browser
  // (web_store.cpp writes it), as the sheet the other editions keep.
  const recordPath = tableFolder + '/pfile.csv';
  byId('download-record').addEventListener('click', async function (event) {
    event.preventDefault();
    const bytes = await underTableLock(() => storedFile(recordPath))
      .catch(error => { say('The record cannot be read: ' + (error.message || error)); return undefined; });
    if (bytes === undefined) return;
    if (!bytes) { say('There is no record yet: every game, exercise run and quiz adds a line to it.'); return; }
    offer(bytes, 'pfile.csv', 'text/csv;charset=utf-8');
  });

  // ---- the tables that loads replaced: pfile.dat.YYYY-MM-DD-HHMMSS~ beside
  // the table, named by the local date and time, the newest seven, as
  // scoreclean keeps them on a terminal.
  const backupsKept = 7, backupName = /^pfile\.dat\.\d{4}-\d\d-\d\d-\d{6}~$/;
  function stampNow() {
    const t = new Date(), two = n => String(n).padStart(2, '0');
    return t.getFullYear() + '-' + two(t.getMonth() + 1) + '-' + two(t.getDate()) + '-' +
           two(t.getHours()) + two(t.getMinutes()) + two(t.getSeconds());
  }
  // "2026-12-25 10:49:22" for pfile.dat.2026-12-25-104922~.
  const backupTime = name => name.slice(10, 20) + ' ' + name.slice(21, 23) + ':' + name.slice(23, 25) + ':' +
                             name.slice(25, 27);
  const backupNames = () => FS.readdir(tableFolder).filter(name => backupName.test(name)).sort().reverse();
  // Keeps `current` (the table about to be replaced; null: none) as the
  // newest backup, under the table's lock, before the write that follows
  // flushes both. A backup is named by its second: one made in this second
  // already is not replaced, the next second is waited for.
  async function keepOld(current) {
    if (!current) return;
    let name;
    while (FS.analyzePath(tableFolder + '/' + (name = 'pfile.dat.' + stampNow() + '~')).exists)
      await new Promise(wait => setTimeout(wait, 100));
    FS.writeFile(tableFolder + '/' + name, current);
    for (const old of backupNames().slice(backupsKept)) FS.unlink(tableFolder + '/' + old);
  }

  // ---- the teacher's tools (the page opened with ?teacher)
  // "Load a table..." replaces the table with a file, "Add a table..." adds
  // a file's entries to it as finished games would; each only for a file
  // that the tutor could have written, after the table it would give is
  // shown and confirmed, and Undo puts back the table from before. Each of
  // them keeps the table it replaces as a backup, which "Earlier tables..."
  // brings back.
  const tableSize = 2580, recordSize = 258;
  function tableProblem(bytes) {
    if (bytes.length !== tableSize) return 'it has ' + bytes.length + ' bytes, a table has ' + tableSize;
    const at = _malloc(tableSize);
    HEAPU8.set(bytes, at);
    const problem = Module._web_table_problem(at, tableSize);
    _free(at);
    if (!problem) return '';
    const text = UTF8ToString(problem);
    _free(problem);
    return text;
  }
  function withAdded(table, added) {
    const at = _malloc(2 * tableSize);
    HEAPU8.set(table, at);
    HEAPU8.set(added, at + tableSize);
    const entered = Module._web_table_add(at, at + tableSize);
    const merged = HEAPU8.slice(at, at + tableSize);
    _free(at);
    return { bytes: merged, entered: entered };
  }
  function entries(bytes) {
    const list = [];
    for (let i = 0; i < 10; i++) {
      const r = i * recordSize;
      let name = '';
      for (let k = 0; k < bytes[r + 2]; k++) name += glyph(bytes[r + 3 + k]);
      list.push({ name: name, score: bytes[r] | bytes[r + 1] << 8 });
    }
    return list;
  }
  const dialog = byId('confirm');
  function confirmTable(text, bytes, action) {
    byId('confirm-text').textContent = text;
    byId('confirm-yes').textContent = action;
    const list = byId('confirm-list');
    list.textContent = '';
    for (const entry of entries(bytes)) {
      const item = document.createElement('li');
      item.textContent = entry.name.padEnd(24) + String(entry.score).padStart(4);
      list.appendChild(item);
    }
    return new Promise(answer => {
      const done = yes => () => { dialog.close(); answer(yes); };
      byId('confirm-yes').onclick = done(true);
      byId('confirm-no').onclick = done(false);
      dialog.oncancel = done(false);
      dialog.showModal();
    });
  }
  let before = undefined;     // the table before the last load or addition (null: there was none)
  // Replaces the table with what `change` gives for the table as stored,
  // keeping that one as a backup first; resolves to it.
  async function replaceTable(change) {
    return underTableLock(async () => {
      const current = await storedTable();
      const next = change(current);
      await keepOld(current);
      await storeTable(next);
      return current;
    });
  }
  async function readChosen(input) {
    const file = input.files[0];
    input.value = '';
    if (!file) return null;
    return { name: file.name, bytes: new Uint8Array(await file.arrayBuffer()) };
  }
  function undoable(previous) {
    before = previous;
    byId('undo').hidden = false;
  }
  async function loadChosen(chosen) {
    const problem = tableProblem(chosen.bytes);
    if (problem) { say('Not loaded: ' + chosen.name + ' is no table of the best players: ' + problem + '.'); return; }
    if (!await confirmTable('Load ' + chosen.name + '? The table of the best players becomes:', chosen.bytes, 'Load')) {
      say('Nothing loaded.');
      return;
    }
    undoable(await replaceTable(() => chosen.bytes));
    say('Table loaded from ' + chosen.name + '.');
  }
  async function addChosen(chosen) {
    const problem = tableProblem(chosen.bytes);
    if (problem) { say('Not added: ' + chosen.name + ' is no table of the best players: ' + problem + '.'); return; }
    const current = await underTableLock(storedTable);
    const base = current && !tableProblem(current) ? current : null;
    if (current && !base) { say('Not added: the table here is not whole; load one first.'); return; }
    const preview = withAdded(base || defaultTable(), chosen.bytes);
    if (!await confirmTable('Add the entries of ' + chosen.name + '? ' + preview.entered +
                            ' of its entries enter; the table of the best players becomes:', preview.bytes, 'Add')) {
      say('Nothing added.');
      return;
    }
    // Added again under the lock, to the table as it is by then.
    let entered = 0;
    undoable(await replaceTable(now => {
      const result = withAdded(now && !tableProblem(now) ? now : defaultTable(), chosen.bytes);
      entered = result.entered;
      return result.bytes;
    }));
    say(entered + (entered === 1 ? ' entry of ' : ' entries of ') + chosen.name + ' added.');
  }
  // The ten entries that scoreclean writes, where there is no table yet.
  function defaultTable() {
    const at = _malloc(tableSize);
    Module._web_default_table(at);
    const bytes = HEAPU8.slice(at, at + tableSize);
    _free(at);
    return bytes;
  }
  // "Earlier tables...": the backups, newest first, each with its best
  // entry; the one chosen is shown as a load is, and brought back as one,
  // the table it replaces kept in turn.
  function pickEarlier(kept) {
    const list = byId('earlier-list'), earlier = byId('earlier');
    list.textContent = '';
    return new Promise(answer => {
      const done = chosen => () => { earlier.close(); answer(chosen); };
      for (const backup of kept) {
        const item = document.createElement('li'), button = document.createElement('button');
        const best = backup.bytes.length === tableSize ? entries(backup.bytes)[0] : null;
        button.textContent = backupTime(backup.name) + (best ? ' \u2014 ' + best.name.trim() + ' ' + best.score : '');
        button.onclick = done(backup);
        item.appendChild(button);
        list.appendChild(item);
      }
      byId('earlier-no').onclick = done(null);
      earlier.oncancel = done(null);
      earlier.showModal();
    });
  }
  async function bringBackEarlier() {
    const kept = await underTableLock(async () => {
      const error = await page.syncTable(true);
      if (error) throw error;
      return backupNames().map(name => ({ name: name, bytes: FS.readFile(tableFolder + '/' + name) }));
    });
    if (!kept.length) { say('There are no earlier tables yet: each load keeps the table it replaces.'); return; }
    const chosen = await pickEarlier(kept);
    if (!chosen) { say('Nothing brought back.'); return; }
    const when = backupTime(chosen.name);
    const problem = tableProblem(chosen.bytes);
    if (problem) { say('Not brought back: the table of ' + when + ' is damaged: ' + problem + '.'); return; }
    if (!await confirmTable('Bring back the table of ' + when + '? The table of the best players becomes:',
                            chosen.bytes, 'Bring back')) {
      say('Nothing brought back.');
      return;
    }
    undoable(await replaceTable(() => chosen.bytes));
    say('The table of ' + when + ' is back.');
  }
  function reportFailure(verb) {
    return error => say('Not ' + verb + ': ' + (error && error.message || error));
  }
  if (/[?&]teacher\b/.test(location.search) && !classServer) {
    byId('teacher').hidden = false;
    byId('load-button').addEventListener('click', () => byId('load').click());
    byId('add-button').addEventListener('click', () => byId('add').click());
    byId('load').addEventListener('change', async function () {
      const chosen = await readChosen(this);
      if (chosen) await loadChosen(chosen).catch(reportFailure('loaded'));
    });
    byId('add').addEventListener('change', async function () {
      const chosen = await readChosen(this);
      if (chosen) await addChosen(chosen).catch(reportFailure('added'));
    });
    byId('earlier-button').addEventListener('click', () => bringBackEarlier().catch(reportFailure('brought back')));
    byId('undo').addEventListener('click', async function () {
      if (before === undefined) return;
      const previous = before;
      await underTableLock(async () => {
        await keepOld(await storedTable());
        if (previous) await storeTable(previous);
        else { FS.unlink(tablePath); const error = await page.syncTable(false); if (error) throw error; }
      }).then(() => {
        before = undefined;
        byId('undo').hidden = true;
        say('The table is back as it was.');
      }, reportFailure('undone'));
    });
  }

  // ---- the end: the closing screen, and again from the start
  page.end = function (code, report) {
    running = false;
    ended = true;
    awaited = undefined;
    if (blinkTimer) { clearInterval(blinkTimer); blinkTimer = 0; }
    if (audio) audio.close();
    box.style.display = 'none';
    keysRow.hidden = true;
    byId('end').style.display = 'flex';
    byId('end-report').textContent = report;
    said.textContent = 'The tutor has ended. ' + report;
    byId('again').focus();
  };
  byId('again').addEventListener('click', () => location.reload());

  // ---- for scripts and tests
  window.tutor = {
    // The cells as last presented: 25 strings of 80 characters and 25 rows
    // of 80 attribute bytes.
    screen: function () {
      const chars = [], attrs = [];
      for (let row = 0; row < rows; row++) {
        let line = '';
        const attr = [];
        for (let column = 0; column < columns; column++) {
          const cell = Module._web_cell(row * columns + column);
          line += glyph(cell & 0xFF);
          attr.push(cell >> 8);
        }
        chars.push(line);
        attrs.push(attr);
      }
      return { chars: chars, attrs: attrs };
    },
    // The screen's 640x400 pixels as the program drew them (RGBA), without the cursor.
    picture: () => Array.from(sourceContext.getImageData(0, 0, width, height).data),
    get ended() { return ended; },
    get running() { return running; },
    // The keys the prompt takes now (codes), null for any key, undefined when no prompt waits.
    get awaited() {
      if (!awaited) return awaited;
      const codes = [];
      for (let code = 0; code < 256; code++) if (takes(code)) codes.push(code);
      return codes;
    },
    cursor: cursorAt,
    fit: fit,
    storage: storage,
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
