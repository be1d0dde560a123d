// Where the page's start-up goes, as a phone meets it: under Chromium's CPU throttle (4x
// unless CPU=n), served Brotli-compressed from loopback, navigation to a tappable Play button.
// Prints the milestones (script, wasm and first.pack in, the page's own marks, the start-up
// log lines, first frame, Play), the main thread's sampled time per phase between them, and
// the functions with the most time, their own and with what they call (JS and wasm; link the
// page with --profiling-funcs to see wasm names). One load, a profile to read.
//   node bench/web_startup.mjs [TOP]    (after the web build; SITE, CHROMIUM, E2E_PORT as for the page tests)
// PROFILE=file.cpuprofile keeps the samples (DevTools opens it) with the milestones beside it.
import { createRequire } from 'node:module';
import { writeFileSync } from 'node:fs';

const require = createRequire(new URL('../tests/e2e/package.json', import.meta.url));
const { chromium } = require('playwright-core');
const { launchChromium, serve, siteDir } = await import('../tests/e2e/site.mjs');
const { titleShownJs } = await import('../tests/e2e/play.mjs');

const TOP = Number(process.argv[2] || 25);
const CPU = Number(process.env.CPU || 4);
const fail = (m) => { console.error(`web startup: FAILED: ${m}`); process.exit(1); };

const server = await serve(siteDir(fail), { brotli: true });
const browser = await launchChromium(chromium, fail, 60_000);
// The server compresses each file once, on its first request (seconds for the packs): done
// before the load, as a real server would have them ready.
for (const f of ['', 'boot.js', 'skyglide.js', 'skyglide.wasm', 'first.pack', 'stream.pack'])
  await (await fetch(`http://127.0.0.1:${server.address().port}/${f}`, { headers: { 'Accept-Encoding': 'br' } })).arrayBuffer();
try {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: CPU });
  await cdp.send('Runtime.enable');
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: 250 });
  // The start-up's log lines, stamped by the page (epoch ms) as they were written.
  const logs = [];
  cdp.on('Runtime.consoleAPICalled', (e) => {
    const t = e.args.map((a) => a.value ?? '').join(' ');
    if (/^\[I\] (게임|언어|LoadedApp|GameServiceManager, loginenbled$|Render: )/.test(t)) logs.push([t, e.timestamp]);
  });
  await cdp.send('Profiler.start');
  const profileStartEpoch = Date.now();
  await page.goto(`http://127.0.0.1:${server.address().port}/?nosw`, { timeout: 180_000 });
  const [play, playFrames] = await (await page.waitForFunction(`(${titleShownJs()}) ? [performance.now(), skyglide.frames()] : false`,
    null, { timeout: 180_000, polling: 20 })).jsonValue();
  // The loading screen lies over the title until start-up ends; a tap reaches Play only then.
  const uncovered = await (await page.waitForFunction(`!Module._sg_screen_covered || !Module._sg_screen_covered() ? performance.now() : false`,
    null, { timeout: 180_000, polling: 20 })).jsonValue();
  const { profile } = await cdp.send('Profiler.stop');
  const seen = await page.evaluate(() => ({
    origin: performance.timeOrigin,
    resources: performance.getEntriesByType('resource').map((e) => [e.name.replace(/^.*\//, '').replace(/\?.*/, ''), e.responseEnd]),
    marks: performance.getEntriesByType('mark').map((e) => [e.name, e.startTime]),
  }));

  if (process.env.PROFILE) writeFileSync(process.env.PROFILE, JSON.stringify(profile));
  // Milestones in ms from navigation.
  const stones = [];
  for (const [name, t] of seen.resources) if (/skyglide|first\.pack|boot/.test(name)) stones.push([`${name} in`, t]);
  for (const [name, t] of seen.marks) stones.push([name, t]);
  for (const [text, t] of logs) stones.push([text.replace(/^\[I\] /, '').slice(0, 44), t - seen.origin]);
  stones.push([`Play shown (frame ${playFrames})`, play]);
  stones.push(['loading screen gone', uncovered]);
  stones.sort((a, b) => a[1] - b[1]);
  if (process.env.PROFILE) writeFileSync(process.env.PROFILE + '.marks.json', JSON.stringify({ stones, play, shift: profileStartEpoch - seen.origin }));
  console.log(`milestones (ms from navigation, CPU ${CPU}x):`);
  for (const [name, t] of stones) console.log(`  ${name.padEnd(46)} ${String(Math.round(t)).padStart(6)}`);

  // The samples, each with its time from navigation (the profile's clock started with
  // Profiler.start) and the function keys on its stack, innermost first.
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const parent = new Map();
  for (const n of profile.nodes) for (const c of n.children || []) parent.set(c, n.id);
  const keyOf = (n) => {
    const f = n.callFrame;
    return `${f.functionName || '(anonymous)'}  ${f.url ? f.url.replace(/^.*\//, '').replace(/\?.*/, '') : ''}`;
  };
  const shift = profileStartEpoch - seen.origin;
  let ts = profile.startTime;
  const samples = profile.samples.map((id, i) => {
    ts += profile.timeDeltas[i] || 0;
    const stack = [];
    for (let at = id; at !== undefined; at = parent.get(at)) stack.push(keyOf(byId.get(at)));
    return { t: shift + (ts - profile.startTime) / 1000, dt: (profile.timeDeltas[i + 1] || 0) / 1000, stack };
  });
  const idle = (k) => /^\((idle|program|root)\)/.test(k);

  // Busy time per phase between milestones (the main thread's samples that were not idle).
  console.log('\nmain thread per phase (sampled, ms; busy = not idle):');
  const edges = [[`navigation`, 0], ...stones.filter(([, t]) => t <= Math.max(play, uncovered))];
  for (let i = 0; i + 1 < edges.length; i++) {
    const [from, a] = edges[i], [to, b] = edges[i + 1];
    if (b - a < 1) continue;
    let busy = 0;
    const top = new Map();
    for (const s of samples) {
      if (s.t < a || s.t >= b || idle(s.stack[0])) continue;
      busy += s.dt;
      // The outermost named wasm or page function under the event loop says what the time was for.
      const k = s.stack.slice().reverse().find((x) => !idle(x) && !/^\(anonymous\)/.test(x)) || s.stack[0];
      top.set(k, (top.get(k) || 0) + s.dt);
    }
    const lead = [...top].sort((x, y) => y[1] - x[1]).slice(0, 3).map(([k, ms]) => `${k.trim().slice(0, 40)} ${Math.round(ms)}`);
    console.log(`  ${String(Math.round(b - a)).padStart(6)} wall ${String(Math.round(busy)).padStart(6)} busy  ` +
      `${from.slice(0, 24)} -> ${to.slice(0, 24)}: ${lead.join('; ')}`);
  }

  const window = samples.filter((s) => s.t <= play);
  const self = new Map(), total = new Map();
  for (const s of window) {
    self.set(s.stack[0], (self.get(s.stack[0]) || 0) + s.dt);
    for (const k of new Set(s.stack)) total.set(k, (total.get(k) || 0) + s.dt);
  }
  const sampled = window.reduce((a, s) => a + s.dt, 0);
  const busy = window.filter((s) => !idle(s.stack[0])).reduce((a, s) => a + s.dt, 0);
  console.log(`\nself time, top ${TOP} (of ${Math.round(sampled)} ms sampled to Play, ${Math.round(busy)} busy):`);
  for (const [k, ms] of [...self].sort((a, b) => b[1] - a[1]).slice(0, TOP))
    console.log(`  ${ms.toFixed(1).padStart(8)} ms  ${k.slice(0, 110)}`);
  console.log(`\nwith callees, top ${TOP}:`);
  for (const [k, ms] of [...total].filter(([k]) => !idle(k)).sort((a, b) => b[1] - a[1]).slice(0, TOP))
    console.log(`  ${ms.toFixed(1).padStart(8)} ms  ${k.slice(0, 110)}`);
} finally {
  await browser.close();
  server.close();
}
