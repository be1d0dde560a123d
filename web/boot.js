// Page glue for the web build: sets up `Module` before skyglide.js runs (the build is not
// modularized, so the runtime reads this global), the persistent /data folder, start-up
// arguments, the back-gesture hook and the service worker.
'use strict';

(function () {
  const canvas = document.getElementById('canvas');
  const statusEl = document.getElementById('status');
  const params = new URLSearchParams(location.search);

  // Query parameters that steer the page itself, never passed to the game.
  const PAGE_PARAMS = new Set(['nosw']);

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
    rt('FS').syncfs(false, (err) => {
      if (err) console.warn('skyglide: saving /data failed:', err);
      syncRunning = false;
      if (syncAgain) { syncAgain = false; syncData(); }
    });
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
    if (skyglide.ready && Module._sg_back_pressed) Module._sg_back_pressed();
    armBackTrap();
  });

  // --- the runtime ---------------------------------------------------------------------
  window.Module = {
    canvas: canvas,
    arguments: argumentsFromQuery(),
    preRun: [mountData],
    // The game logs to stderr at every level; keep it out of console.error so that only
    // real failures read as errors.
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    setStatus: (text) => { if (!skyglide.ready) showStatus(text ? text.replace(/\.\.\./, '…') : 'Loading…'); },
    skyglideSync: syncData,
    onRuntimeInitialized: () => {
      skyglide.ready = true;
      showStatus('');
      armBackTrap();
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

  const probe = document.createElement('canvas').getContext('webgl2');
  if (!probe) {
    showStatus('Skyglide needs WebGL 2, which this browser does not offer.', true);
  } else {
    probe.getExtension('WEBGL_lose_context')?.loseContext();
    const script = document.createElement('script');
    script.src = 'skyglide.js';
    script.async = true;
    script.onerror = () => showStatus('Could not load the game. Check the connection and reload.', true);
    document.body.appendChild(script);
  }

  // --- offline -------------------------------------------------------------------------
  // Not under automation and not with ?nosw, so tests always see the files as served.
  if ('serviceWorker' in navigator && !navigator.webdriver && !params.has('nosw')) {
    window.addEventListener('load', () => {
      navigator.serviceWorker.register('sw.js').catch((err) => console.warn('skyglide: no offline copy:', err));
    });
  }
})();
