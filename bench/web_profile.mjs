// Where the page's frame goes: Chromium's sampling profiler over ?autoplay at 390x844 under a
// CPU throttle, printed as the functions with the most time, by self time and by time inside
// (a function's samples with it anywhere on the stack). Wasm functions carry their names only
// in a build linked with --profiling-funcs (otherwise they show as wasm-function[N]).
//   node bench/web_profile.mjs [SECONDS]   (default 15; CPU=4, TOP=40, SITE, CHROMIUM, E2E_PORT as for
//   the page tests; PROFILE=file.cpuprofile also writes the profile for DevTools)
import { createRequire } from 'node:module';
import { writeFileSync } from 'node:fs';

const require = createRequire(new URL('../tests/e2e/package.json', import.meta.url));
const { chromium } = require('playwright-core');
const { launchChromium, serve, siteDir } = await import('../tests/e2e/site.mjs');
const { failer, waitRunning } = await import('../tests/e2e/play.mjs');

const SECONDS = Number(process.argv[2] || 15);
const CPU = Number(process.env.CPU || 4);
const TOP = Number(process.env.TOP || 40);
const fail = failer('web profile');

const server = await serve(siteDir(fail));
const base = `http://127.0.0.1:${server.address().port}/`;
const browser = await launchChromium(chromium, fail, 60_000);
let profile;
try {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true });
  const page = await context.newPage();
  page.on('pageerror', (e) => fail(`page error: ${e.message}`));
  const cdp = await context.newCDPSession(page);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: CPU });
  await page.goto(base + '?nosw&autoplay', { timeout: 120_000 });
  await waitRunning(page, 120_000);
  await page.waitForFunction(() => window.skyglide.streamed, null, { timeout: 60_000, polling: 200 });
  await page.waitForTimeout(3000);
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: 200 });
  await cdp.send('Profiler.start');
  await page.waitForTimeout(SECONDS * 1000);
  ({ profile } = await cdp.send('Profiler.stop'));
  await context.close();
} finally {
  await browser.close();
  server.close();
}
if (process.env.PROFILE) writeFileSync(process.env.PROFILE, JSON.stringify(profile));

const byId = new Map(profile.nodes.map((n) => [n.id, n]));
const parent = new Map();
for (const n of profile.nodes) for (const c of n.children || []) parent.set(c, n.id);
const nameOf = (n) => n.callFrame.functionName || `(anonymous ${n.callFrame.url.split('/').pop()}:${n.callFrame.lineNumber})`;
const self = new Map(), inside = new Map();
let total = 0;
profile.samples.forEach((id, i) => {
  const dt = (profile.timeDeltas[i] || 0) / 1000;  // ms
  total += dt;
  const leaf = byId.get(id);
  self.set(nameOf(leaf), (self.get(nameOf(leaf)) || 0) + dt);
  const seen = new Set();
  for (let n = leaf; n; n = byId.get(parent.get(n.id))) {
    const name = nameOf(n);
    if (seen.has(name)) continue;
    seen.add(name);
    inside.set(name, (inside.get(name) || 0) + dt);
  }
});
const perSecond = (ms) => (ms / (total / 1000)).toFixed(1).padStart(7);
const table = (title, m) => {
  console.log(`${title} (ms per second of the profile)`);
  for (const [name, ms] of [...m].sort((a, b) => b[1] - a[1]).slice(0, TOP))
    console.log(`  ${perSecond(ms)}  ${name.slice(0, 140)}`);
};
console.log(`web profile: ?autoplay at 390x844, CPU ${CPU}x, ${(total / 1000).toFixed(1)} s sampled`);
table('self time', self);
table('time inside', inside);
