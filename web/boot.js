// Page glue for the web build: sets up `Module` before skyglide.js runs (the build is not
// modularized, so the runtime reads this global), the content packages, the persistent /data
// folder, start-up arguments, the back-gesture hook and the service worker.
'use strict';

(function () {
  const canvas = document.getElementById('canvas');
  const statusEl = document.getElementById('status');
  const params = new URLSearchParams(location.search);

  // Query parameters that steer the page itself, never passed to the game.
  const PAGE_PARAMS = new Set(['nosw', 'sw', 'report']);

  // Every file of one build is asked for with the build's version (stamped by
  // tools/serve-web.sh), so the offline copy never serves one version's script with
  // another's wasm or content.
  const VERSION = '__SKYGLIDE_VERSION__';
  const versioned = (file) => file + '?v=' + VERSION;

  function showNoWebGL2() {
    showStatus('Skyglide needs WebGL 2, which this browser does not offer.', true);
  }

  function showStatus(text, isError) {
    statusEl.textContent = text;
    statusEl.classList.toggle('hidden', !text);
    statusEl.classList.toggle('error', !!isError);
  }

  // ?lang=fr&seed=3&autoplay -> --lang fr --seed 3 --autoplay, in the order given.
  function argumentsFromQuery() {
    const args = [];
    for (const [key, value] of params) {
      if (PAGE_PARAMS.has(key) || !/^[a-z][a-z0-9-]*$/i.test(key)) continue;
      args.push('--' + key);
      if (value !== '') args.push(value);
    }
    return args;
  }

  // A plain build has the runtime's names as globals; a minified one only on Module (when
  // listed in EXPORTED_RUNTIME_METHODS). Globals first: a debug build aborts on reading an
  // unexported name from Module.
  const rt = (name) => window[name] || Module[name];

  // Writes to /data reach IndexedDB only through syncfs. The C++ side asks after each write;
  // calls that arrive while one sync runs collapse into a single follow-up sync, so the last
  // write is always flushed and two syncs never overlap.
  let syncRunning = false;
  let syncAgain = false;
  function syncData() {
    if (syncRunning) { syncAgain = true; return; }
    syncRunning = true;
    skyglide.syncs++;
    rt('FS').syncfs(false, (err) => {
      if (err) console.warn('skyglide: saving /data failed:', err);
      syncRunning = false;
      if (syncAgain) { syncAgain = false; syncData(); }
    });
  }

  // The start-up's milestones for the page's own timeline (bench/web_startup.mjs reads them).
  const mark = (what) => { if (performance.mark) performance.mark('sg: ' + what); };

  // --- content packages (web/packages.txt, packed by tools/web_pack.py) ------------------
  // "SGPK", the index length (u32, little-endian), the JSON index [[path, offset, size]...],
  // then the files.
  // `readWhen` (a promise) holds back reading the body: the request goes out at once, the
  // bytes reach the main thread only then.
  function fetchPack(name, readWhen) {
    return fetch(versioned(name)).then((r) => {
      if (!r.ok) throw new Error(name + ': HTTP ' + r.status);
      return readWhen ? readWhen.then(() => r.arrayBuffer()) : r.arrayBuffer();
    }).then((buf) => {
      const head = new DataView(buf, 0, 8);
      if (buf.byteLength < 8 || head.getUint32(0, false) !== 0x5347504b) throw new Error(name + ': not a content package');
      const indexLength = head.getUint32(4, true);
      const index = JSON.parse(new TextDecoder().decode(new Uint8Array(buf, 8, indexLength)));
      return { buf, base: 8 + indexLength, index };
    });
  }

  // Hundreds of files: each folder is made once, and a file is looked for only when it is
  // already there (path look-ups that miss are the file system's slow path).
  const madeDirs = new Set();
  function writePack(pack) {
    const FS = rt('FS');
    for (const [path, offset, size] of pack.index) {
      const slash = path.lastIndexOf('/');
      const dir = '/content' + (slash > 0 ? '/' + path.slice(0, slash) : '');
      if (!madeDirs.has(dir)) {
        FS.mkdirTree(dir);
        madeDirs.add(dir);
      }
      const name = path.slice(slash + 1);
      // The file keeps a view of the download: no copy.
      const bytes = new Uint8Array(pack.buf, pack.base + offset, size);
      try {
        FS.createDataFile(dir, name, bytes, true, true, true);
      } catch (err) {
        FS.unlink(dir + '/' + name);
        FS.createDataFile(dir, name, bytes, true, true, true);
      }
    }
  }

  // Both start downloading now, beside the script and the wasm (see the preload links).
  const firstPack = fetchPack('first.pack');

  // The wasm compiles from here, while skyglide.js still downloads and parses; the runtime
  // only instantiates it (Module.instantiateWasm). A server that does not answer as
  // application/wasm gets the compile from the whole download instead.
  const wasmUrl = versioned('skyglide.wasm');
  const wasmModule = ('compileStreaming' in WebAssembly
    ? WebAssembly.compileStreaming(fetch(wasmUrl, { credentials: 'same-origin' }))
    : Promise.reject(new Error('no streaming compile')))
    .catch(() => fetch(wasmUrl, { credentials: 'same-origin' }).then((r) => {
      if (!r.ok) throw new Error('skyglide.wasm: HTTP ' + r.status);
      return r.arrayBuffer();
    }).then((bytes) => WebAssembly.compile(bytes)));
  // Called while skyglide.js runs, before the wasm is there. The stored /data is read only
  // once the wasm's memory exists (preRun), but its database opens now, beside the compile.
  function instantiateWasm(imports, receive) {
    const IDBFS = rt('FS').filesystems.IDBFS || rt('IDBFS');
    if (IDBFS && IDBFS.getDB) IDBFS.getDB('/data', () => {});
    wasmModule.then((module) => WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module)))
      .catch((err) => {
        console.warn('skyglide: the game code did not load:', err);
        showStatus('Could not load the game. Check the connection and reload.', true);
      });
    return {};
  }
  // Test and showcase content only for a page that asks for another scene.
  const extraPack = params.has('scene') ? fetchPack('extra.pack') : null;

  function mountContent() {
    rt('addRunDependency')('sg-content');
    Promise.all([firstPack, extraPack]).then(([first, extra]) => {
      writePack(first);
      if (extra) writePack(extra);
      mark('first.pack written');
      rt('removeRunDependency')('sg-content');
    }).catch((err) => {
      console.warn('skyglide: content download failed:', err);
      showStatus('Could not load the game. Check the connection and reload.', true);
    });
  }

  // Resolves once the loading screen is gone (or has shown for 20 s): a slow phone's start-up
  // frames are the title's own, without later content landing in them.
  function afterLoadingScreen() {
    const giveUpAt = performance.now() + 20000;
    return new Promise((resolve) => {
      const poll = () => {
        if (!Module._sg_screen_covered() || performance.now() > giveUpAt) resolve();
        else requestAnimationFrame(poll);
      };
      poll();
    });
  }

  // The rest of the content is asked for after the first frame and lands once the loading
  // screen has gone, so it never holds the title back; the game takes each file up when it
  // lands (Resources::WhenStreamed). A failed download is tried again a little later (a
  // phone going through a tunnel).
  function streamAfterFirstFrame() {
    let delay = 1000;
    let landWhen = null;
    const attempt = () => fetchPack('stream.pack', landWhen).then((pack) => {
      writePack(pack);
      Module._sg_stream_landed();
      skyglide.streamed = true;
      mark('stream landed');
    }).catch((err) => {
      console.warn('skyglide: later content download failed, trying again:', err);
      setTimeout(attempt, delay);
      delay = Math.min(delay * 2, 30000);
    });
    const waitFrame = () => {
      if (skyglide.frames() === 0) { requestAnimationFrame(waitFrame); return; }
      mark('first frame');
      landWhen = afterLoadingScreen();
      attempt();
    };
    waitFrame();
  }

  function mountData() {
    // The save, the settings and the stand-in services all live here; main must not start
    // before the stored copy is loaded, hence the run dependency.
    const FS = rt('FS');
    FS.mkdir('/data');
    const IDBFS = FS.filesystems.IDBFS || rt('IDBFS');
    if (!IDBFS) throw new Error('skyglide: the build lacks IndexedDB storage (link with -lidbfs.js)');
    FS.mount(IDBFS, {}, '/data');
    rt('addRunDependency')('sg-idbfs');
    FS.syncfs(true, (err) => {
      if (err) console.warn('skyglide: loading /data failed, starting empty:', err);
      rt('removeRunDependency')('sg-idbfs');
    });
  }

  const skyglide = {
    ready: false,
    streamed: false,
    syncs: 0,          // IndexedDB flushes started
    backPresses: 0,    // browser back gestures handed to the game
    persisted: null,   // the answer of navigator.storage.persist(), once asked
    frames: () => (skyglide.ready && Module._sg_frame_count ? Module._sg_frame_count() : 0),
    syncing: () => syncRunning,
    // Font downloads in flight; labels drawn with a stand-in font re-shape when one lands.
    fontsPending: () => (skyglide.ready && Module._sg_fetches_pending ? Module._sg_fetches_pending() : 0),
  };
  window.skyglide = skyglide;

  // --- back gesture --------------------------------------------------------------------
  // HOOK: the browser's back button / gesture acts as the device's back key. One extra
  // history entry is kept on top; leaving it calls into the game and puts it back. Harmless
  // while the game exports no _sg_back_pressed.
  function armBackTrap() {
    if (!(history.state && history.state.skyglideBackTrap)) {
      history.pushState({ skyglideBackTrap: true }, '');
    }
  }
  window.addEventListener('popstate', () => {
    if (skyglide.ready && Module._sg_back_pressed) {
      skyglide.backPresses++;
      Module._sg_back_pressed();
    }
    armBackTrap();
  });

  // --- the page hidden -----------------------------------------------------------------
  // A hidden tab gets no more animation frames, and a phone may end it without warning: the
  // game pauses at once (the run waits behind its pause screen) and /data goes to IndexedDB.
  document.addEventListener('visibilitychange', () => {
    if (!skyglide.ready || !Module._sg_app_background) return;
    const hidden = document.visibilityState === 'hidden';
    Module._sg_app_background(hidden ? 1 : 0);
    if (hidden) syncData();
  });
  window.addEventListener('pagehide', () => { if (skyglide.ready) syncData(); });

  // --- state reports ------------------------------------------------------------------
  // ?report=PATH: the page tells its own server its state twice a second (a browser that no
  // test driver can steer, such as Firefox ESR, is checked this way).
  function reportState() {
    const path = params.get('report');
    if (!path || !/^\/[A-Za-z0-9_\/-]*$/.test(path)) return;
    setInterval(() => {
      const state = skyglide.ready ? Module._sg_game_state() : -1;
      const q = `state=${state}&frames=${skyglide.frames()}&distance=${skyglide.ready ? Module._sg_distance() : 0}`;
      const a = skyglide.audio;
      const audio = a ? `&audio=${a.backend}-${a.state}-${a.framesPlayed}` : '';
      fetch(path + '?' + q + audio, { method: 'POST', cache: 'no-store' }).catch(() => {});
    }, 500);
  }
  reportState();

  // --- storage that the browser keeps --------------------------------------------------
  // Asked once a first run has ended: by then the player has something worth keeping, and
  // browsers grant it more readily to a page that was used.
  function askPersistWhenARunEnds() {
    if (!(navigator.storage && navigator.storage.persist)) return;
    const GAME_OVER = 2;
    const timer = setInterval(() => {
      if (!skyglide.ready || Module._sg_game_state() !== GAME_OVER) return;
      clearInterval(timer);
      navigator.storage.persist().then((granted) => { skyglide.persisted = granted; },
        () => { skyglide.persisted = false; });
    }, 500);
  }

  // --- the runtime ---------------------------------------------------------------------
  let infoLines = [];
  function flushInfoLines() {
    if (!infoLines.length) return;
    console.log(infoLines.join('\n'));
    infoLines = [];
  }
  window.Module = {
    canvas: canvas,
    arguments: argumentsFromQuery(),
    preRun: [mountData, mountContent],
    // Read by the game at start-up: stream.pack is on its way (platform/stream.cpp).
    skyglideStream: true,
    skyglideVersion: VERSION,
    locateFile: (path) => versioned(path),
    instantiateWasm,
    // The game logs to stderr at every level; keep it out of console.error so that only
    // real failures read as errors.
    print: (text) => console.log(text),
    // Information lines go to console.log: a warning takes a stack trace along, which costs
    // a slow phone milliseconds a line at start-up. A frame's lines go in one call (the pilot
    // logs on every step; each call costs far more than its line, most of all when inspected);
    // anything else goes at once, after the lines before it.
    printErr: (text) => {
      if (text.startsWith('[I] ')) {
        if (infoLines.push(text) === 1) setTimeout(flushInfoLines, 0);
      } else {
        flushInfoLines();
        console.warn(text);
      }
      // The game's start-up failed (web_main.cpp).
      if (text.startsWith('skyglide: WebGL 2 context')) showNoWebGL2();
      else if (text.startsWith('skyglide: ')) showStatus('Skyglide could not start: ' + text.slice(10), true);
    },
    // No setStatus: with one the runtime starts main a timer later.
    skyglideSync: syncData,
    onRuntimeInitialized: () => {
      mark('runtime ready, main next');
      skyglide.ready = true;
      showStatus('');
      armBackTrap();
      streamAfterFirstFrame();
      askPersistWhenARunEnds();
      reportSafeArea();
      window.addEventListener('resize', reportSafeArea);
    },
    onAbort: (what) => showStatus('Skyglide stopped: ' + what, true),
  };

  // Notches and rounded corners: the browser's env(safe-area-inset-*) in drawable pixels.
  const safeProbe = document.createElement('div');
  safeProbe.style.cssText = 'position:fixed;visibility:hidden;pointer-events:none;' +
    'padding:env(safe-area-inset-top) env(safe-area-inset-right) env(safe-area-inset-bottom) env(safe-area-inset-left)';
  document.body.appendChild(safeProbe);
  function reportSafeArea() {
    if (!Module._sg_set_safe_area) return;
    const cs = getComputedStyle(safeProbe);
    const px = (v) => (parseFloat(v) || 0) * (window.devicePixelRatio || 1);
    Module._sg_set_safe_area(px(cs.paddingTop), px(cs.paddingBottom), px(cs.paddingLeft), px(cs.paddingRight));
  }

  // The game rebuilds its GPU objects when the browser gives the context back.
  canvas.addEventListener('webglcontextrestored', () => showStatus(''));
  canvas.addEventListener('webglcontextlost', () => {
    showStatus('The graphics context was lost; waiting for it to come back…', true);
  });

  // No trial context (a slow phone's first one costs half a second): a refused context is
  // reported by the game (printErr).
  if (!window.WebGL2RenderingContext) {
    showNoWebGL2();
  } else {
    const script = document.createElement('script');
    script.src = versioned('skyglide.js');
    script.async = true;
    script.onerror = () => showStatus('Could not load the game. Check the connection and reload.', true);
    document.body.appendChild(script);
  }

  // --- offline -------------------------------------------------------------------------
  // Not under automation (tests see the files as served) unless the test asks with ?sw;
  // never with ?nosw.
  const wantWorker = params.has('sw') || (!navigator.webdriver && !params.has('nosw'));
  if ('serviceWorker' in navigator && wantWorker) {
    window.addEventListener('load', () => {
      navigator.serviceWorker.register('sw.js').catch((err) => console.warn('skyglide: no offline copy:', err));
    });
  }
})();
