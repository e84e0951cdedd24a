// The page's side of the browser edition: the start of web/korvel2.js, before the module's own
// code. It gives the module
//   - the command line and the host variables from the page's query (parse_query below);
//   - the program's directory /KORVEL2 (drive A:'s current directory too) on IndexedDB, filled
//     from the build's files.json on the first visit and saved back while the game runs;
//   - Module.korvel2Host, what platform/host/backend_web.cpp calls: the key events queued while
//     the module runs or sleeps, the canvas, the beeper as a Web Audio square wave;
//   - Module.korvel2Sleep, the yield of platform/host/host_sleep_web.cpp, held while the tab is
//     hidden (the game pauses).
// index.html holds the elements; page.js the panels (files, output, scale, full screen).

var korvel2 = (function () {
  'use strict';

  var PROGRAM_DIR = '/KORVEL2';
  var KEY_SCRIPT = '/tmp/korvel2-keys.txt';

  // The query as the headless game's command line and environment:
  //   args=-s+ -f+ a.kdl b.kdl   the command line, split at blanks ("+" stays a plus sign)
  //   seed=N, keys=SCRIPT, video=, clock=, sound=, save_matches=, drives=
  //                              KORVEL2_SEED, KORVEL2_KEYS (the script's text, lines
  //                              separated by %0A), KORVEL2_VIDEO, ...
  //   KORVEL2_NAME=value         any host variable by its own name (KORVEL2_KEYS: a key script
  //                              on the drive, as /KORVEL2/demo.keys)
  // Every value is percent-decoded; unlike form encoding, "+" is not a blank.
  function parseQuery(search) {
    var result = { args: [], env: {}, keys: null };
    var aliases = {
      seed: 'KORVEL2_SEED', video: 'KORVEL2_VIDEO', clock: 'KORVEL2_CLOCK', sound: 'KORVEL2_SOUND',
      save_matches: 'KORVEL2_SAVE_MATCHES', drives: 'KORVEL2_DRIVES', scale: 'KORVEL2_SCALE'
    };
    search.replace(/^\?/, '').split('&').forEach(function (pair) {
      if (pair === '') return;
      var at = pair.indexOf('=');
      var name = decodeText(at < 0 ? pair : pair.slice(0, at));
      var value = at < 0 ? '' : decodeText(pair.slice(at + 1));
      if (name === 'args') result.args = value.split(/\s+/).filter(function (a) { return a !== ''; });
      else if (name === 'keys') result.keys = value;
      else if (aliases[name]) result.env[aliases[name]] = value;
      else if (/^KORVEL2_[A-Z0-9_]+$/.test(name)) result.env[name] = value;
    });
    return result;
  }

  function decodeText(text) {
    try { return decodeURIComponent(text); } catch (e) { return text; }
  }

  var query = parseQuery(typeof location === 'undefined' ? '' : location.search);

  // --- Files -----------------------------------------------------------------------------------

  // The build's files (files.json): fetched while the module compiles.
  var shipped = fetch('files.json').then(function (r) {
    if (!r.ok) throw new Error('files.json: ' + r.status);
    return r.json();
  }).then(function (list) {
    return Promise.all(list.files.map(function (file) {
      return fetch(file.url).then(function (r) {
        if (!r.ok) throw new Error(file.url + ': ' + r.status);
        return r.arrayBuffer();
      }).then(function (bytes) { return { file: file, bytes: new Uint8Array(bytes) }; });
    }));
  });

  function exists(path) {
    try { FS.stat(path); return true; } catch (e) { return false; }
  }

  function sameBytes(path, bytes) {
    try {
      var old = FS.readFile(path);
      if (old.length !== bytes.length) return false;
      for (var i = 0; i < old.length; ++i) if (old[i] !== bytes[i]) return false;
      return true;
    } catch (e) { return false; }
  }

  // The program's own files (KORVEL2.dat, KORVEL2.fnt) follow the build; the examples are put
  // there once and are the player's from then on.
  function install(entries) {
    entries.forEach(function (entry) {
      var path = PROGRAM_DIR + '/' + entry.file.name;
      if (entry.file.kind === 'program' ? !sameBytes(path, entry.bytes) : !exists(path))
        FS.writeFile(path, entry.bytes);
    });
  }

  // No save before the saved files were read back: a save writes the directory as it is, and
  // would take from IndexedDB what is not yet in it.
  var filesRead = false;
  var saving = false, saveAgain = false, saveWaiters = [];
  // Writes the directory back to IndexedDB; resolves once a save begun after the call is done.
  function save() {
    if (!filesRead) return Promise.resolve(false);
    return new Promise(function (resolve) {
      saveWaiters.push(resolve);
      if (saving) { saveAgain = true; return; }
      runSave();
    });
  }
  function runSave() {
    saving = true;
    var waiting = saveWaiters;
    saveWaiters = [];
    FS.syncfs(false, function (error) {
      saving = false;
      if (error) report('The files could not be saved in this browser: ' + error);
      waiting.forEach(function (resolve) { resolve(!error); });
      if (saveAgain || saveWaiters.length) { saveAgain = false; runSave(); }
    });
  }

  // A file written into the program's directory under its base name (the page's scripts, and
  // addFile); false for a name that is none.
  function baseName(name) {
    var base = String(name).split(/[\\/]/).pop();
    return /^[^\x00-\x1f<>:"|?*]+$/.test(base) && base !== '.' && base !== '..' ? base : null;
  }
  function writeFile(name, bytes) {
    var base = baseName(name);
    if (base === null) return false;
    FS.writeFile(PROGRAM_DIR + '/' + base, bytes);
    save();
    return true;
  }

  // A program the player adds (file picker, drop): null, or why it is refused.
  function addFile(name, bytes) {
    var base = baseName(name);
    if (base === null) return 'not a usable file name: ' + name;
    if (!/\.kdl$/i.test(base)) return base + ': only kordal programs (.kdl) can be added';
    writeFile(base, bytes);
    return null;
  }

  // Every file below the program's directory, as paths relative to it, sorted.
  function listFiles() {
    var found = [];
    (function walk(dir, prefix) {
      FS.readdir(dir).forEach(function (name) {
        if (name === '.' || name === '..') return;
        var path = dir + '/' + name;
        var mode = FS.stat(path).mode;
        if (FS.isDir(mode)) walk(path, prefix + name + '/');
        else found.push({ name: prefix + name, size: FS.stat(path).size });
      });
    })(PROGRAM_DIR, '');
    return found.sort(function (a, b) { return a.name < b.name ? -1 : a.name > b.name ? 1 : 0; });
  }

  function readFile(name) {
    var path = name.charAt(0) === '/' ? name : PROGRAM_DIR + '/' + name;
    return FS.readFile(path);
  }

  // --- The host side of the backend ------------------------------------------------------------

  var canvas = null, context2d = null, image = null;
  var picture = null, pictureContext = null;  // the 640 x 400 frame, copied onto the canvas scaled
  var layout = { prescaleX: 1, prescaleY: 1 };
  var roomChanged = true, scaleMode = -1, monitorShape = -1;  // -1: as KORVEL2_SCALE, KORVEL2_ASPECT say
  var keyRows = new Map();   // KeyboardEvent.code -> row of the module's key table
  var fullScreenCode = null;
  var events = [];           // encoded as backend_web.cpp's nextEvent reads them
  var leftAlt = false;
  var stats = { retraces: 0, presents: 0, firstPresent: 0, busyMs: 0, sleeps: 0, beeps: [], audioPeak: 0 };
  var lastWake = 0, lastYield = 0;
  var hidden = false, heldWake = null;
  var audio = null;          // { context, oscillator, gain, analyser }
  var beepHz = 0;
  var listeners = { exit: [], output: [], present: [] };

  function emit(kind, value) { (listeners[kind] || []).forEach(function (f) { f(value); }); }

  function report(text) { emit('output', { text: text, error: true }); }

  function queueKey(e, down) {
    if (e.code === 'AltLeft') leftAlt = down;
    if (fullScreenCode !== null && e.code === fullScreenCode) {
      e.preventDefault();
      if (down && !e.repeat) emit('fullscreen', null);
      return;
    }
    var row = keyRows.get(e.code);
    if (row === undefined) return;        // the browser keeps the keys the game does not take
    if (!e.ctrlKey && !e.metaKey) e.preventDefault();  // with Ctrl or Cmd it stays the browser's shortcut
    var flags = (down && e.repeat ? 1 : 0) | (leftAlt ? 2 : 0);
    events.push((down ? 1 : 2) << 24 | flags << 16 | row);
    startAudio();
  }

  // The picture copied onto the canvas by whole pixels (no smoothing).
  function drawPicture() {
    context2d.imageSmoothingEnabled = false;
    context2d.drawImage(picture, 0, 0, canvas.width, canvas.height);
  }

  function loseFocus() {
    leftAlt = false;
    events.push(3 << 24);
  }

  // The audio context, made or resumed at the first key or click that the browser counts as the
  // user's (a modifier key alone does not): before that, the browser lets no page sound.
  function startAudio() {
    if (navigator.userActivation && !navigator.userActivation.isActive) return;
    if (audio) {
      if (audio.context.state === 'suspended' && !hidden) audio.context.resume();
      return;
    }
    var AudioContextClass = window.AudioContext || window.webkitAudioContext;
    if (!AudioContextClass) return;
    var ctx = new AudioContextClass();
    var oscillator = ctx.createOscillator();
    oscillator.type = 'square';
    var gain = ctx.createGain();
    gain.gain.value = 0;
    var analyser = ctx.createAnalyser();
    analyser.fftSize = 2048;
    oscillator.connect(gain);
    gain.connect(analyser);
    analyser.connect(ctx.destination);
    oscillator.start();
    audio = { context: ctx, oscillator: oscillator, gain: gain, analyser: analyser,
              samples: new Float32Array(analyser.fftSize) };
    setBeeper(beepHz);
    // The loudest sample the beeper has put out so far (tests read it): the analyser holds the
    // last 43 ms of output, looked at while a tone may be in it.
    setInterval(function () {
      if (ctx.state !== 'running' || performance.now() - lastBeepOn > 100) return;
      analyser.getFloatTimeDomainData(audio.samples);
      for (var i = 0; i < audio.samples.length; ++i)
        stats.audioPeak = Math.max(stats.audioPeak, Math.abs(audio.samples[i]));
    }, 5);
  }

  // The beeper's loudness: a fifth of full scale, as the window's.
  var BEEPER_GAIN = 0.12;
  // The shortest tone, in seconds. The retrace handler starts the collision sound and the next
  // tick of the match silences it: on the PC-9801 that took milliseconds, on this machine it
  // takes microseconds, shorter than one block of Web Audio output (128 samples), which would
  // drop the tone. So every tone lasts at least this long.
  var SHORTEST_TONE = 0.004;
  var toneStart = 0, lastBeepOn = -1e9;

  function setBeeper(hz) {
    if (hz > 0) lastBeepOn = performance.now();
    if (!audio) return;
    var now = audio.context.currentTime;
    if (hz > 0) {
      toneStart = now;
      audio.oscillator.frequency.setValueAtTime(Math.min(hz, audio.context.sampleRate / 2), now);
      audio.gain.gain.setValueAtTime(BEEPER_GAIN, now);
    } else {
      audio.gain.gain.setValueAtTime(0, Math.max(now, toneStart + SHORTEST_TONE));
    }
  }

  function setHidden(now) {
    hidden = now;
    if (hidden) loseFocus();
    if (audio) {
      if (hidden) audio.context.suspend();
      else if (audio.context.state === 'suspended') audio.context.resume();
    }
    if (!hidden && heldWake) {
      var wake = heldWake;
      heldWake = null;
      wake();
    }
  }

  Module.korvel2Host = {
    takeKey: function (row, code, fullScreen) {
      if (fullScreen) fullScreenCode = code;
      else keyRows.set(code, row);
    },
    nextEvent: function () { return events.length ? events.shift() : -1; },
    present: function (rgba, width, height) {
      stats.retraces++;
      if (!rgba) return;
      if (!image) image = pictureContext.createImageData(width, height);
      image.data.set(rgba);
      pictureContext.putImageData(image, 0, 0);
      drawPicture();
      stats.presents++;
      if (!stats.firstPresent) stats.firstPresent = performance.now();
      emit('present', stats.presents);
    },
    beep: function (hz) {
      beepHz = hz;
      stats.beeps.push([performance.now(), hz]);
      if (stats.beeps.length > 1000) stats.beeps.shift();
      setBeeper(hz);
    },
    ranLongerThan: function (ms) { return performance.now() - lastYield > ms; },
    // The stage's room in device pixels and the page's choice of scale, once after each change.
    room: function () {
      if (!roomChanged) return null;
      roomChanged = false;
      var ratio = window.devicePixelRatio || 1;
      var stage = canvas.parentElement;
      return { width: Math.floor(stage.clientWidth * ratio), height: Math.floor(stage.clientHeight * ratio),
               fullScreen: !!document.fullscreenElement, mode: scaleMode, monitor: monitorShape };
    },
    // The canvas's backing store is the picture's whole prescale; the page shows it at the
    // target's size, smoothed only where that differs from the prescale (one smooth step).
    place: function (target) {
      var ratio = window.devicePixelRatio || 1;
      layout = target;
      canvas.width = 640 * target.prescaleX;
      canvas.height = 400 * target.prescaleY;
      canvas.style.width = target.width / ratio + 'px';
      canvas.style.height = target.height / ratio + 'px';
      canvas.style.imageRendering = target.smooth ? 'auto' : 'pixelated';
      drawPicture();
    },
    title: function (text) { document.title = text; }
  };

  Module.korvel2Sleep = function (ms, wake) {
    var now = performance.now();
    stats.busyMs += now - lastWake;
    stats.sleeps++;
    lastYield = now;
    var resume = function () {
      lastWake = lastYield = performance.now();
      wake();
    };
    if (hidden) heldWake = resume;
    else setTimeout(function () { if (hidden) heldWake = resume; else resume(); }, ms);
  };

  // --- The module ------------------------------------------------------------------------------

  Module.korvel2ProgramPath = PROGRAM_DIR + '/korvel2';
  Module.korvel2Save = save;  // host_fsync_web.cpp: a written file is kept once this resolves
  // main runs by ccall's async form, which gives its return value even after the program slept
  // (Asyncify: the first sleep returns from the export at once, and the module's own start would
  // take that for the end); then C's exit flushes the streams and ends the runtime (onExit).
  Module.noInitialRun = true;
  Module.postRun = (Module.postRun || []).concat([function () {
    var args = [Module.korvel2ProgramPath].concat(query.args);
    var argv = _malloc((args.length + 1) * 4);
    args.forEach(function (arg, i) { HEAP32[(argv >> 2) + i] = allocateUTF8(arg); });
    HEAP32[(argv >> 2) + args.length] = 0;
    Promise.resolve(ccall('main', 'number', ['number', 'number'], [args.length, argv], { async: true }))
      .then(function (code) {
        try { _exit(code); } catch (e) { if (!(e instanceof ExitStatus)) throw e; }
      })
      .catch(function (e) { report('The game stopped: ' + e); });
  }]);
  Module.print = function (text) { emit('output', { text: text, error: false }); };
  Module.printErr = function (text) { emit('output', { text: text, error: false }); };
  var exitCode = null;  // the program's exit code once it has ended and its files are saved
  Module.onExit = function (code) {
    save().then(function () {
      exitCode = code;
      emit('exit', code);
    });
  };
  Module.onAbort = function (what) { emit('output', { text: 'The game stopped: ' + what, error: true }); };
  Module.preRun = (Module.preRun || []).concat([function () {
    for (var name in query.env) ENV[name] = query.env[name];
    if (query.keys !== null) {
      FS.writeFile(KEY_SCRIPT, query.keys.replace(/\r?\n$/, '') + '\n');
      ENV.KORVEL2_KEYS = KEY_SCRIPT;
    }
    if (!('KORVEL2_VIDEO' in ENV)) ENV.KORVEL2_VIDEO = 'web';
    FS.mkdir(PROGRAM_DIR);
    FS.mount(IDBFS, {}, PROGRAM_DIR);
    FS.chdir(PROGRAM_DIR);
    addRunDependency('korvel2-files');
    FS.syncfs(true, function (error) {
      if (error) report('The saved files of this browser could not be read: ' + error);
      filesRead = !error;
      shipped.then(function (entries) {
        install(entries);
        return save();
      }).then(function () {
        lastWake = lastYield = performance.now();
        removeRunDependency('korvel2-files');
      }, function (failure) {
        report('The game files could not be loaded: ' + failure.message);
      });
    });
  }]);

  // --- The page --------------------------------------------------------------------------------

  canvas = document.getElementById('screen');
  context2d = canvas.getContext('2d', { alpha: false });
  picture = document.createElement('canvas');
  picture.width = 640;
  picture.height = 400;
  pictureContext = picture.getContext('2d', { alpha: false });
  window.addEventListener('keydown', function (e) { queueKey(e, true); });
  window.addEventListener('keyup', function (e) { queueKey(e, false); });
  window.addEventListener('blur', loseFocus);
  window.addEventListener('pointerdown', startAudio);
  document.addEventListener('visibilitychange', function () {
    setHidden(document.visibilityState === 'hidden');
    if (hidden) save();
  });
  window.addEventListener('pagehide', function () { save(); });
  setInterval(save, 3000);

  return {
    query: query,
    parseQuery: parseQuery,
    stats: stats,
    on: function (kind, f) { (listeners[kind] = listeners[kind] || []).push(f); },
    listFiles: listFiles,
    readFile: readFile,
    addFile: addFile,
    writeFile: writeFile,
    audioState: function () { return audio ? audio.context.state : 'none'; },
    save: save,
    startAudio: startAudio,
    exitCode: function () { return exitCode; },
    // The page's choice of scale: mode 'whole', 'fit' or 'auto'; monitor true for 4:3, false for
    // 16:10, null as KORVEL2_ASPECT says. The room to lay out in changed: roomChanged().
    setScale: function (mode, monitor) {
      scaleMode = mode === 'whole' ? 0 : mode === 'fit' ? 1 : -1;
      monitorShape = monitor === null ? -1 : monitor ? 1 : 0;
      roomChanged = true;
    },
    roomChanged: function () { roomChanged = true; },
    layout: function () { return layout; },
    programDir: PROGRAM_DIR
  };
})();
