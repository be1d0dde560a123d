// The page's frames as a phone player meets them: ?autoplay (the pilot plays run after run) in
// Chromium at 390x844, under the CPU throttles below. Per profile:
//   - the page's own work per frame (wasm and GL submission), timed inside the page around the
//     frame function (src/app/web_main.cpp, only in ?autoplay pages): median, p99, worst;
//   - the display intervals (requestAnimationFrame to requestAnimationFrame): frames per second
//     and the share of intervals missing a vsync (longer than 1.5 refreshes of 60 Hz);
//   - the wasm heap in use at the start, after a minute and at the end.
// Then, with GL_CALLS=1, the WebGL calls per frame by name (a short extra pass: counting them
// slows the calls, so its frame times are not reported).
//   node bench/web_frames.mjs [SECONDS]     (default 60 per profile; a benchmark: it only prints)
// CPU=4 (or CPU=1,4) picks the throttles; DPR=3 renders at a phone's pixel ratio (software GL
// on this machine then draws few frames a second); SITE, CHROMIUM, E2E_PORT as for the page tests.
import { createRequire } from 'node:module';

const require = createRequire(new URL('../tests/e2e/package.json', import.meta.url));
const { chromium } = require('playwright-core');
const { launchChromium, serve, siteDir } = await import('../tests/e2e/site.mjs');
const { failer, waitRunning } = await import('../tests/e2e/play.mjs');

const SECONDS = Number(process.argv[2] || 60);
const CPUS = (process.env.CPU || '1,4').split(',').map(Number);
const DPR = Number(process.env.DPR || 1);
const VSYNC_MS = 1000 / 60;

const fail = failer('web frames');

// In the page: frame times as the game keeps them, from frame index `from` on.
function harvest(from) {
  if (!Module._sg_frame_times_written) return { written: 0, times: [] };  // a build without them
  const written = Module._sg_frame_times_written();
  const times = [];
  for (let i = Math.max(from, written - 8192); i < written; i++) times.push(Module._sg_frame_time(i));
  return { written, times };
}

// In the page, before it loads: display intervals, and (with count) WebGL calls by name.
function recorder(count) {
  window.sgBench = { intervals: [], calls: {}, frames: 0, on: false };
  const b = window.sgBench;
  let last = 0;
  const tick = (t) => {
    if (b.on && last) b.intervals.push(t - last);
    last = t;
    if (b.on) b.frames++;
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  if (!count) return;
  const proto = WebGL2RenderingContext.prototype;
  for (const name of Object.getOwnPropertyNames(proto)) {
    const d = Object.getOwnPropertyDescriptor(proto, name);
    if (!d || typeof d.value !== 'function' || name === 'constructor') continue;
    const f = d.value;
    proto[name] = function (...args) {
      if (b.on) b.calls[name] = (b.calls[name] || 0) + 1;
      return f.apply(this, args);
    };
  }
}

const pct = (xs, p) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length ? s[Math.min(s.length - 1, Math.floor((s.length * p) / 100))] : NaN;
};
const heapMb = (page) => page.evaluate(() => (Module._sg_heap_used ? Module._sg_heap_used() / 1048576 : NaN));

async function measure(browser, base, cpu, seconds, countCalls) {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: DPR,
    isMobile: true, hasTouch: true });
  const page = await context.newPage();
  page.on('pageerror', (e) => fail(`page error: ${e.message}`));
  await page.addInitScript(recorder, countCalls);
  const cdp = await context.newCDPSession(page);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: cpu });
  await page.goto(base + '?nosw&autoplay', { timeout: 120_000 });
  await waitRunning(page, 120_000);
  await page.waitForFunction(() => window.skyglide.streamed, null, { timeout: 60_000, polling: 200 });
  const heap = [[0, await heapMb(page)]];
  let { written: from } = await page.evaluate(harvest, 0);
  await page.evaluate(() => { window.sgBench.on = true; });
  const work = [];
  const start = Date.now();
  while (Date.now() - start < seconds * 1000) {
    await page.waitForTimeout(Math.min(10_000, seconds * 1000 - (Date.now() - start)));
    const h = await page.evaluate(harvest, from);
    work.push(...h.times.filter((t) => t >= 0));
    from = h.written;
    heap.push([(Date.now() - start) / 1000, await heapMb(page)]);
  }
  const bench = await page.evaluate(() => { window.sgBench.on = false; return window.sgBench; });
  await context.close();
  return { work, intervals: bench.intervals, calls: bench.calls, frames: bench.frames, seconds, heap };
}

const server = await serve(siteDir(fail));
const base = `http://127.0.0.1:${server.address().port}/`;
const browser = await launchChromium(chromium, fail, 60_000);
const rows = [];
let calls = null;
try {
  for (const cpu of CPUS) {
    const r = await measure(browser, base, cpu, SECONDS, false);
    rows.push([cpu, r]);
    console.error(`web frames: CPU ${cpu}x done (${r.work.length} frames)`);
  }
  if (process.env.GL_CALLS) calls = await measure(browser, base, 1, Math.min(SECONDS, 15), true);
} finally {
  await browser.close();
  server.close();
}

const pad = (s, n) => String(s).padEnd(n);
const f2 = (x) => x.toFixed(2);
console.log(`web frames: ?autoplay at 390x844 (pixel ratio ${DPR}), ${SECONDS} s per profile`);
console.log(`${pad('CPU', 5)} ${pad('frames', 7)} ${pad('work median', 12)} ${pad('work p99', 9)} ${pad('worst', 7)} ` +
  `${pad('fps', 6)} ${pad('interval median', 16)} ${pad('missing a vsync', 16)} heap MB (s: MB)`);
for (const [cpu, r] of rows) {
  const missed = r.intervals.filter((t) => t > 1.5 * VSYNC_MS).length / Math.max(1, r.intervals.length);
  const heap = r.heap.filter((h, i) => i === 0 || i === r.heap.length - 1 || Math.abs(h[0] - 60) < 5)
    .map(([s, mb]) => `${Math.round(s)}: ${mb.toFixed(1)}`).join(', ');
  console.log(`${pad(cpu + 'x', 5)} ${pad(r.work.length, 7)} ${pad(f2(pct(r.work, 50)) + ' ms', 12)} ` +
    `${pad(f2(pct(r.work, 99)) + ' ms', 9)} ${pad(r.work.length ? f2(Math.max(...r.work)) : '-', 7)} ${pad((r.frames / r.seconds).toFixed(1), 6)} ` +
    `${pad(f2(pct(r.intervals, 50)) + ' ms', 16)} ${pad((missed * 100).toFixed(1) + ' %', 16)} ${heap}`);
}
if (calls) {
  const perFrame = Object.entries(calls.calls).map(([n, c]) => [n, c / Math.max(1, calls.frames)])
    .sort((a, b) => b[1] - a[1]);
  const total = perFrame.reduce((s, [, c]) => s + c, 0);
  console.log(`WebGL calls per frame (CPU 1x, ${calls.frames} frames): ${total.toFixed(0)} in all`);
  for (const [n, c] of perFrame.slice(0, 25)) console.log(`  ${pad(n, 28)} ${c.toFixed(1)}`);
}
