// Emscripten library for the page's sound output (web_audio.cpp). The page has no threads, so
// the engine mixes on the main thread between frames and posts each block to an AudioWorklet,
// which plays them out from a queue; a browser without AudioWorklet gets a ScriptProcessorNode
// reading the same queue. Phones hold an AudioContext until a user gesture (on iOS it must be
// created or resumed inside one): every touch, click or key resumes it while it is not
// running, and a hidden page suspends it.
mergeInto(LibraryManager.library, {
  $sgAudio: {
    ctx: null,
    node: null,       // the worklet node, or the script processor
    queue: [],        // script processor only: blocks not played yet
    queueOffset: 0,
    ready: false,     // the node is connected and takes blocks
    endTime: 0,       // context time at which the sound queued so far runs out
    lead: 0.1,        // seconds of sound kept queued ahead of the output (a long frame plays through)
    hiddenSuspend: false,
    wanted: false,    // the engine opened the device: the output may open
    failed: false,    // the output could not be made
    listeners: [],
    // What the page's tests read as window.skyglide.audio.
    stats: { backend: 'none', state: 'none', rate: 0, framesMixed: 0, framesPlayed: 0, peak: 0, error: '' },

    // The processor's source; loaded from a Blob, so the page needs no extra file.
    worklet: "class SgOut extends AudioWorkletProcessor {\n" +
      "  constructor() { super(); this.q = []; this.off = 0; this.played = 0; this.peak = 0; this.told = 0;\n" +
      "    this.port.onmessage = (e) => { this.q.push(e.data); }; }\n" +
      "  process(inputs, outputs) {\n" +
      "    const out = outputs[0], l = out[0], r = out[1] || out[0], n = l.length;\n" +
      "    let i = 0;\n" +
      "    while (i < n && this.q.length) {\n" +
      "      const b = this.q[0];\n" +
      "      for (; i < n && this.off < b.length; i++, this.off += 2) {\n" +
      "        const a = b[this.off], c = b[this.off + 1];\n" +
      "        l[i] = a; r[i] = c;\n" +
      "        const m = Math.max(Math.abs(a), Math.abs(c)); if (m > this.peak) this.peak = m;\n" +
      "      }\n" +
      "      if (this.off >= b.length) { this.q.shift(); this.off = 0; }\n" +
      "    }\n" +
      "    this.played += i;\n" +
      "    if (currentFrame - this.told >= sampleRate / 4) {\n" +
      "      this.told = currentFrame; this.port.postMessage([this.played, this.peak]);\n" +
      "    }\n" +
      "    return true;\n" +
      "  }\n" +
      "}\n" +
      "registerProcessor('sg-out', SgOut);\n",

    setState: function () {
      sgAudio.stats.state = sgAudio.ctx ? sgAudio.ctx.state : 'none';
    },

    resume: function () {
      const ctx = sgAudio.ctx;
      if (!ctx || ctx.state === 'running' || ctx.state === 'closed' || document.hidden) return;
      ctx.resume().catch(function () {});
    },

    // Opens the output (once; a failure stays in stats.error).
    start: function () {
      if (sgAudio.ctx || sgAudio.failed || !sgAudio.wanted) return;
      const AC = window.AudioContext || window.webkitAudioContext;
      let ctx;
      try {
        ctx = new AC({ latencyHint: 'interactive' });
      } catch (err) {
        sgAudio.stats.error = String(err);
        sgAudio.failed = true;
        return;
      }
      sgAudio.ctx = ctx;
      sgAudio.stats.context = ctx;
      sgAudio.stats.rate = ctx.sampleRate;
      ctx.onstatechange = sgAudio.setState;
      sgAudio.setState();

      if (ctx.audioWorklet && typeof AudioWorkletNode !== 'undefined') {
        const url = URL.createObjectURL(new Blob([sgAudio.worklet], { type: 'text/javascript' }));
        ctx.audioWorklet.addModule(url).then(function () {
          URL.revokeObjectURL(url);
          if (sgAudio.ctx !== ctx) return;
          const node = new AudioWorkletNode(ctx, 'sg-out', { numberOfInputs: 0, outputChannelCount: [2] });
          node.port.onmessage = function (e) {
            sgAudio.stats.framesPlayed = e.data[0];
            sgAudio.stats.peak = e.data[1];
          };
          node.connect(ctx.destination);
          sgAudio.node = node;
          sgAudio.stats.backend = 'worklet';
          sgAudio.ready = true;
        }).catch(function (err) {
          URL.revokeObjectURL(url);
          console.warn('skyglide: the audio worklet did not load (' + err + '); using a script processor');
          if (sgAudio.ctx === ctx) sgAudio.connectScriptProcessor();
        });
      } else {
        sgAudio.connectScriptProcessor();
      }
    },

    connectScriptProcessor: function () {
      const ctx = sgAudio.ctx;
      const node = ctx.createScriptProcessor(2048, 0, 2);
      node.onaudioprocess = function (e) {
        const l = e.outputBuffer.getChannelData(0), r = e.outputBuffer.getChannelData(1);
        const n = l.length;
        let i = 0;
        while (i < n && sgAudio.queue.length) {
          const b = sgAudio.queue[0];
          for (; i < n && sgAudio.queueOffset < b.length; i++, sgAudio.queueOffset += 2) {
            l[i] = b[sgAudio.queueOffset];
            r[i] = b[sgAudio.queueOffset + 1];
            const m = Math.max(Math.abs(l[i]), Math.abs(r[i]));
            if (m > sgAudio.stats.peak) sgAudio.stats.peak = m;
          }
          if (sgAudio.queueOffset >= b.length) { sgAudio.queue.shift(); sgAudio.queueOffset = 0; }
        }
        sgAudio.stats.framesPlayed += i;
        l.fill(0, i);
        r.fill(0, i);
      };
      node.connect(ctx.destination);
      sgAudio.node = node;
      sgAudio.stats.backend = 'script';
      // The processor asks for a whole buffer ahead of the output.
      sgAudio.lead = 2 * 2048 / ctx.sampleRate + 0.05;
      sgAudio.ready = true;
    },
  },

  // Whether the page can play sound at all; the output (the AudioContext and its worklet,
  // which cost a slow phone a tenth of a second) opens later: at sg_web_audio_start, once
  // no loading screen covers the view, or at the first touch, inside it, if that comes first.
  sg_web_audio_open__deps: ['$sgAudio'],
  sg_web_audio_open: function () {
    const AC = window.AudioContext || window.webkitAudioContext;
    if (window.skyglide) window.skyglide.audio = sgAudio.stats;
    if (!AC) { sgAudio.stats.error = 'no AudioContext'; return 0; }
    sgAudio.wanted = true;

    const onGesture = function () {
      if (!sgAudio.ctx) sgAudio.start();
      sgAudio.resume();
    };
    ['touchstart', 'touchend', 'pointerdown', 'pointerup', 'mousedown', 'click', 'keydown'].forEach(function (type) {
      window.addEventListener(type, onGesture, { capture: true, passive: true });
      sgAudio.listeners.push([window, type, onGesture]);
    });
    const onVisibility = function () {
      const ctx = sgAudio.ctx;
      if (!ctx) return;
      if (document.hidden) {
        if (ctx.state === 'running') { sgAudio.hiddenSuspend = true; ctx.suspend().catch(function () {}); }
      } else if (sgAudio.hiddenSuspend) {
        sgAudio.hiddenSuspend = false;
        sgAudio.resume();  // a phone that refuses outside a gesture resumes at the next touch
      }
    };
    document.addEventListener('visibilitychange', onVisibility, true);
    sgAudio.listeners.push([document, 'visibilitychange', onVisibility]);
    return 1;
  },

  sg_web_audio_start__deps: ['$sgAudio'],
  sg_web_audio_start: function () {
    if (!sgAudio.ctx) sgAudio.start();
    return sgAudio.ctx ? sgAudio.ctx.sampleRate : 0;
  },

  sg_web_audio_rate__deps: ['$sgAudio'],
  sg_web_audio_rate: function () {
    return sgAudio.ctx ? sgAudio.ctx.sampleRate : 0;
  },

  // Frames the output wants now to keep its lead; 0 while it cannot play (before the first
  // gesture, while hidden, before the worklet has loaded): the mix then waits, as it would for
  // a device that is not pulling.
  sg_web_audio_wanted__deps: ['$sgAudio'],
  sg_web_audio_wanted: function () {
    const ctx = sgAudio.ctx;
    if (!ctx || !sgAudio.ready || ctx.state !== 'running') return 0;
    const now = ctx.currentTime;
    if (sgAudio.endTime < now) sgAudio.endTime = now;  // it ran dry: start the lead again
    const want = Math.floor((sgAudio.lead - (sgAudio.endTime - now)) * ctx.sampleRate);
    return want > 0 ? want : 0;
  },

  sg_web_audio_push__deps: ['$sgAudio'],
  sg_web_audio_push: function (ptr, frames) {
    if (!sgAudio.ready) return;
    const block = HEAPF32.slice(ptr >> 2, (ptr >> 2) + frames * 2);
    if (sgAudio.stats.backend === 'worklet') sgAudio.node.port.postMessage(block, [block.buffer]);
    else sgAudio.queue.push(block);
    sgAudio.endTime += frames / sgAudio.ctx.sampleRate;
    sgAudio.stats.framesMixed += frames;
  },

  sg_web_audio_close__deps: ['$sgAudio'],
  sg_web_audio_close: function () {
    sgAudio.listeners.forEach(function (l) { l[0].removeEventListener(l[1], l[2], true); });
    sgAudio.listeners = [];
    if (sgAudio.node) sgAudio.node.disconnect();
    if (sgAudio.ctx) sgAudio.ctx.close().catch(function () {});
    sgAudio.node = null;
    sgAudio.ctx = null;
    sgAudio.ready = false;
    sgAudio.queue = [];
    sgAudio.wanted = false;
    sgAudio.stats.state = 'closed';
  },
});
