// The page side of the web host: Web Audio, localStorage, opening links, the QA event lines.
// Linked into the program with --js-library; Module.orvantide (set by index.html) is the page.
mergeInto(LibraryManager.library, {
  $OrvAudio: {
    ctx: null,
    master: null,
    // The grown-ups' music and sounds choices, each its own gain; the page's mute button shows
    // and turns them through the game.
    musicGain: null,
    effectsGain: null,
    buffers: {},  // path -> AudioBuffer, or a Promise while decoding
    sounds: {},   // handle -> {file, loop, source, startedAt, offset, paused, stopped}
    effectsPaused: false,
    musicPaused: false,

    buffer: function (file) {
      var cached = OrvAudio.buffers[file];
      if (cached) return Promise.resolve(cached);
      var bytes;
      try {
        bytes = FS.readFile('/assets/' + file);
      } catch (e) {
        console.warn('orvantide: no sound file ' + file);
        return Promise.resolve(null);
      }
      var copy = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
      // The page's copy of a WAV sound is MP3 under the WAV's name: what it is, is in its bytes.
      var riff = bytes.length >= 4 && bytes[0] === 0x52 && bytes[1] === 0x49 && bytes[2] === 0x46 && bytes[3] === 0x46;
      var p = OrvAudio.ctx.decodeAudioData(copy).then(function (b) {
        b.orvPadded = !riff;
        OrvAudio.buffers[file] = b;
        return b;
      }, function () {
        console.warn('orvantide: cannot decode sound ' + file);
        return null;
      });
      return p;
    },

    // An MP3 carries the encoder's silence at both ends (some 40 ms); a loop that played it
    // would gap at every seam, so a looping MP3 loops between its first and last sound.
    loopPoints: function (file, b) {
      if (b.orvLoop) return b.orvLoop;
      var start = 0, end = b.duration;
      if (b.orvPadded) {
        var data = b.getChannelData(0), limit = Math.min(data.length, Math.round(b.sampleRate * 0.1));
        var first = 0, last = data.length - 1;
        while (first < limit && Math.abs(data[first]) < 1e-3) first++;
        while (last > data.length - limit && Math.abs(data[last]) < 1e-3) last--;
        if (first < last) {
          start = first / b.sampleRate;
          end = (last + 1) / b.sampleRate;
        }
      }
      b.orvLoop = {start: start, end: end};
      return b.orvLoop;
    },

    start: function (handle, offset) {
      var s = OrvAudio.sounds[handle];
      if (!s || s.stopped || !s.buffer) return;
      var src = OrvAudio.ctx.createBufferSource();
      src.buffer = s.buffer;
      src.loop = s.loop;
      if (s.loop) {
        var lp = OrvAudio.loopPoints(s.file, s.buffer);
        src.loopStart = lp.start;
        src.loopEnd = lp.end;
        offset = Math.max(offset, lp.start);
      }
      src.connect(OrvAudio.isMusic(handle) ? OrvAudio.musicGain : OrvAudio.effectsGain);
      src.onended = function () {
        if (!s.loop && s.source === src && !s.paused) delete OrvAudio.sounds[handle];
      };
      s.source = src;
      s.offset = offset;
      s.startedAt = OrvAudio.ctx.currentTime;
      src.start(0, offset);
    },

    halt: function (handle) {
      var s = OrvAudio.sounds[handle];
      if (!s || !s.source) return;
      var played = OrvAudio.ctx.currentTime - s.startedAt + s.offset;
      if (s.loop) {
        var lp = OrvAudio.loopPoints(s.file, s.buffer);
        s.offset = played < lp.end ? played : lp.start + (played - lp.start) % (lp.end - lp.start);
      } else {
        s.offset = Math.min(played, s.buffer.duration);
      }
      var src = s.source;
      s.source = null;
      try { src.stop(); } catch (e) {}
    },

    isMusic: function (handle) { return Number(handle) === 0; },
  },

  orvAudioInit__deps: ['$OrvAudio'],
  orvAudioInit: function () {
    var Ctx = window.AudioContext || window.webkitAudioContext;
    if (!Ctx) return;
    OrvAudio.ctx = new Ctx();
    OrvAudio.master = OrvAudio.ctx.createGain();
    OrvAudio.master.connect(OrvAudio.ctx.destination);
    OrvAudio.musicGain = OrvAudio.ctx.createGain();
    OrvAudio.musicGain.connect(OrvAudio.master);
    OrvAudio.effectsGain = OrvAudio.ctx.createGain();
    OrvAudio.effectsGain.connect(OrvAudio.master);
    if (Module.orvantide) Module.orvantide.audio = OrvAudio;
    // Browsers keep sound off until the page is touched; what was started before begins then.
    var unlock = function () {
      if (OrvAudio.ctx.state !== 'running') OrvAudio.ctx.resume();
    };
    ['pointerdown', 'touchend', 'keydown', 'mousedown'].forEach(function (t) {
      window.addEventListener(t, unlock, true);
    });
  },

  orvAudioSetOn__deps: ['$OrvAudio'],
  orvAudioSetOn: function (music, on) {
    if (!OrvAudio.ctx) return;
    (music ? OrvAudio.musicGain : OrvAudio.effectsGain).gain.value = on ? 1 : 0;
  },

  orvAudioPlay__deps: ['$OrvAudio', '$FS'],
  orvAudioPlay: function (handle, file, loop) {
    if (!OrvAudio.ctx) return;
    file = UTF8ToString(file);
    if (OrvAudio.isMusic(handle) && OrvAudio.sounds[0]) {
      OrvAudio.halt(0);
      delete OrvAudio.sounds[0];
    }
    var s = {file: file, loop: !!loop, source: null, startedAt: 0, offset: 0, buffer: null, stopped: false,
             paused: OrvAudio.isMusic(handle) ? OrvAudio.musicPaused : OrvAudio.effectsPaused};
    OrvAudio.sounds[handle] = s;
    OrvAudio.buffer(file).then(function (b) {
      if (!b || s.stopped || OrvAudio.sounds[handle] !== s) return;
      s.buffer = b;
      if (!s.paused) OrvAudio.start(handle, 0);
    });
  },

  orvAudioStop__deps: ['$OrvAudio'],
  orvAudioStop: function (handle) {
    var s = OrvAudio.sounds[handle];
    if (!s) return;
    s.stopped = true;
    OrvAudio.halt(handle);
    delete OrvAudio.sounds[handle];
  },

  orvAudioStopAllEffects__deps: ['$OrvAudio'],
  orvAudioStopAllEffects: function () {
    Object.keys(OrvAudio.sounds).forEach(function (h) {
      if (OrvAudio.isMusic(h)) return;
      OrvAudio.sounds[h].stopped = true;
      OrvAudio.halt(h);
      delete OrvAudio.sounds[h];
    });
  },

  orvAudioPauseEffects__deps: ['$OrvAudio'],
  orvAudioPauseEffects: function () {
    OrvAudio.effectsPaused = true;
    Object.keys(OrvAudio.sounds).forEach(function (h) {
      if (OrvAudio.isMusic(h)) return;
      OrvAudio.halt(h);
      OrvAudio.sounds[h].paused = true;
    });
  },

  orvAudioResumeEffects__deps: ['$OrvAudio'],
  orvAudioResumeEffects: function () {
    OrvAudio.effectsPaused = false;
    Object.keys(OrvAudio.sounds).forEach(function (h) {
      if (OrvAudio.isMusic(h)) return;
      var s = OrvAudio.sounds[h];
      if (!s.paused) return;
      s.paused = false;
      OrvAudio.start(h, s.offset);
    });
  },

  orvAudioPauseMusic__deps: ['$OrvAudio'],
  orvAudioPauseMusic: function () {
    OrvAudio.musicPaused = true;
    var s = OrvAudio.sounds[0];
    if (!s) return;
    OrvAudio.halt(0);
    s.paused = true;
  },

  orvAudioResumeMusic__deps: ['$OrvAudio'],
  orvAudioResumeMusic: function () {
    OrvAudio.musicPaused = false;
    var s = OrvAudio.sounds[0];
    if (!s || !s.paused) return;
    s.paused = false;
    OrvAudio.start(0, s.offset);
  },

  orvStorageGet: function (key) {
    var v = null;
    try {
      v = window.localStorage.getItem(UTF8ToString(key));
    } catch (e) {
      return 0;
    }
    if (v === null) return 0;
    var n = lengthBytesUTF8(v) + 1;
    var p = _malloc(n);
    stringToUTF8(v, p, n);
    return p;
  },

  orvStorageSet: function (key, value) {
    try {
      window.localStorage.setItem(UTF8ToString(key), UTF8ToString(value));
      return 1;
    } catch (e) {
      return 0;
    }
  },

  // The host has checked the address (http, https, or a store page turned into its web page)
  // and the grown-up has passed the gate.
  orvOpenUrl: function (url) {
    // With noopener the browser gives no handle back, so there is nothing more to check.
    window.open(UTF8ToString(url), '_blank', 'noopener');
    return 1;
  },

  // The fit the page's address asks for this visit: 1 stretch, 0 keep, -1 none.
  orvFitInAddress: function () {
    var page = Module.orvantide, fit = page && page.fitInAddress;
    return fit === 'stretch' ? 1 : fit === 'keep' ? 0 : -1;
  },

  // A choice an older page kept itself ("muted" or "fit"): 1 muted or stretched, 0 not, -1 none.
  orvFormerSetting: function (name) {
    var page = Module.orvantide, v = page && page.former ? page.former[UTF8ToString(name)] : null;
    if (v === null || v === undefined) return -1;
    return v === 'true' || v === 'stretch' ? 1 : 0;
  },

  // The game holds the former choices now.
  orvForgetFormerSettings: function () {
    var page = Module.orvantide;
    if (page && page.forgetFormer) page.forgetFormer();
  },

  // The game's music and sounds are both off (1) or not (0): the page's mute button shows it.
  orvShowMuted: function (muted) {
    var page = Module.orvantide;
    if (page && page.showMute) page.showMute(!!muted);
  },

  // The game cannot start: the page says why in words, not only in the console.
  orvShowProblem: function (kind) {
    var page = Module.orvantide;
    if (page && page.showProblem) page.showProblem(UTF8ToString(kind));
  },

  orvShowNotice: function (kind) {
    var page = Module.orvantide;
    if (page && page.showNotice) page.showNotice(UTF8ToString(kind));
  },

  // The QA hook is off unless the page's address asks for it.
  orvEventsWanted: function () {
    return new URLSearchParams(window.location.search).get('events') === '1' ? 1 : 0;
  },

  // QA: ?start=NAME opens that registered scene instead of the consent screen, as the headless
  // host's --start does (the frame-rate measurement goes straight to each scene). Copies the
  // name into the buffer; an empty one is the usual start.
  orvStartScene: function (buffer, size) {
    var name = new URLSearchParams(window.location.search).get('start') || '';
    if (lengthBytesUTF8(name) >= size) name = '';
    stringToUTF8(name, buffer, size);
  },

  // A QA script's `shot NAME`: the canvas as a PNG data URL, drawn just now.
  orvShot: function (name) {
    var canvas = Module.canvas || document.getElementById('canvas');
    (window.orvantideShots = window.orvantideShots || {})[UTF8ToString(name)] = canvas.toDataURL('image/png');
  },

  orvScriptDone: function (status, message) {
    window.orvantideScript = {status: status, message: UTF8ToString(message)};
  },

  orvPushEvent: function (line) {
    var text = UTF8ToString(line);
    (window.orvantideEvents = window.orvantideEvents || []).push(JSON.parse(text));
  },
});
