// Where the page's start-up goes, as a phone meets it: under Chromium's CPU throttle (4x
// unless CPU=n), served Brotli-compressed from loopback, navigation to a tappable Play button.
// Prints the milestones (script, wasm and first.pack in, first frame, start-up log lines, Play)
// and the functions with the most time of their own (JS and wasm; link the page with
// --profiling-funcs to see wasm names). Median of nothing: one load, a profile to read.
//   node bench/web_startup.mjs [TOP]    (after the web build; SITE, CHROMIUM, E2E_PORT as for the page tests)
import { createRequire } from 'node:module';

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
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: 250 });
  const marks = [];
  page.on('console', (m) => {
    const t = m.text();
    if (/^\[I\] (게임|언어|LoadedApp|GameServiceManager, loginenbled$)/.test(t)) marks.push([t, Date.now()]);
  });
  await cdp.send('Profiler.start');
  const t0 = Date.now();
  await page.goto(`http://127.0.0.1:${server.address().port}/?nosw`, { timeout: 180_000 });
  await page.waitForFunction(() => window.skyglide && window.skyglide.frames() >= 1, null, { timeout: 180_000, polling: 10 });
  const firstFrame = Date.now();
  const play = await (await page.waitForFunction(`(${titleShownJs()}) ? performance.now() : false`,
    null, { timeout: 180_000, polling: 20 })).jsonValue();
  const { profile } = await cdp.send('Profiler.stop');
  const res = await page.evaluate(() => performance.getEntriesByType('resource').map((e) =>
    [e.name.replace(/^.*\//, '').replace(/\?.*/, ''), e.responseEnd]));
  console.log(`milestones (ms from navigation, CPU ${CPU}x):`);
  for (const [name, t] of res) if (/skyglide|first\.pack|stream\.pack|boot/.test(name)) console.log(`  ${name.padEnd(28)} in at ${Math.round(t)}`);
  console.log(`  first frame                  ~${firstFrame - t0} (wall clock from goto)`);
  for (const [text, t] of marks) console.log(`  ${text.slice(0, 40).padEnd(28)} ~${t - t0}`);
  console.log(`  Play tappable                ${Math.round(play)}`);

  // Self time per function from the samples.
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const self = new Map();
  const dt = profile.timeDeltas;
  profile.samples.forEach((id, i) => {
    const n = byId.get(id);
    const f = n.callFrame;
    const key = `${f.functionName || '(anonymous)'}  ${f.url ? f.url.replace(/^.*\//, '').replace(/\?.*/, '') : ''}`;
    self.set(key, (self.get(key) || 0) + (dt[i] || 0) / 1000);
  });
  const total = [...self.values()].reduce((a, b) => a + b, 0);
  console.log(`\nself time, top ${TOP} (of ${Math.round(total)} ms sampled):`);
  for (const [k, ms] of [...self].sort((a, b) => b[1] - a[1]).slice(0, TOP))
    console.log(`  ${ms.toFixed(1).padStart(8)} ms  ${k.slice(0, 110)}`);
} finally {
  await browser.close();
  server.close();
}
