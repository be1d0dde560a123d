// The page's load as a phone player meets it: served Brotli-compressed to Chromium emulating
// a 390x844 phone, navigation to a tappable Play button (the title's start button shown after
// start-up), under Chromium's network and CPU throttling. Median of RUNS loads per profile,
// each in a fresh context (nothing cached), and a repeat visit served by the offline copy.
//   node bench/web_load.mjs [RUNS]      (after the web build; a benchmark: it only prints)
// SITE, CHROMIUM and E2E_PORT as for the page tests; NO_REPEAT=1 leaves out the repeat visit.
import { createRequire } from 'node:module';

const require = createRequire(new URL('../tests/e2e/package.json', import.meta.url));
const { chromium } = require('playwright-core');
const { launchChromium, serve, siteDir } = await import('../tests/e2e/site.mjs');
const { failer, titleShownJs, waitForAsync } = await import('../tests/e2e/play.mjs');

const RUNS = Number(process.argv[2] || 3);
const mbit = (m) => (m * 1e6) / 8;
const PROFILES = [
  { name: 'loopback, no throttling', net: null, cpu: 1 },
  { name: '4G (150 ms RTT, 9 Mbit/s, CPU 2x)', net: { latency: 150, down: mbit(9), up: mbit(9) }, cpu: 2 },
  { name: 'slow 4G (562.5 ms RTT, 1.47 Mbit/s, CPU 4x)', net: { latency: 562.5, down: mbit(1.47), up: mbit(0.675) }, cpu: 4 },
  { name: 'CPU 4x alone', net: null, cpu: 4 },
];
const SLOW = PROFILES[2];

const fail = failer('web load');

async function throttle(cdp, profile) {
  await cdp.send('Network.enable');
  await cdp.send('Network.emulateNetworkConditions', profile.net
    ? { offline: false, latency: profile.net.latency, downloadThroughput: profile.net.down, uploadThroughput: profile.net.up }
    : { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: profile.cpu });
}

// Milliseconds from navigation start to the Play button, and the bytes on the wire till then.
async function load(page, cdp, url) {
  let bytes = 0;
  const onDone = (e) => { bytes += e.encodedDataLength; };
  cdp.on('Network.loadingFinished', onDone);
  await page.goto(url, { timeout: 180_000 });
  const handle = await page.waitForFunction(`(${titleShownJs()}) ? performance.now() : false`,
    null, { timeout: 180_000, polling: 20 });
  const ms = await handle.jsonValue();
  cdp.off('Network.loadingFinished', onDone);
  // The loading screen may still lie over the shown button (a tap reaches Play once it goes);
  // a build without the export reads as clear at once.
  const clear = await (await page.waitForFunction(
    '!Module._sg_screen_covered || !Module._sg_screen_covered() ? performance.now() : false',
    null, { timeout: 180_000, polling: 20 })).jsonValue();
  return { ms, bytes, clear };
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const server = await serve(siteDir(fail), { brotli: true });
const base = `http://127.0.0.1:${server.address().port}/`;
const browser = await launchChromium(chromium, fail, 60_000);
// The server compresses each file on its first request (seconds for the packs), which a real
// server has done beforehand: done here before the first load is timed.
for (const f of ['', 'boot.js', 'skyglide.js', 'skyglide.wasm', 'first.pack', 'stream.pack'])
  await (await fetch(base + f, { headers: { 'Accept-Encoding': 'br' } })).arrayBuffer();
const rows = [];
try {
  const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
  // ONLY=text keeps the profiles whose name holds it (ONLY=CPU: the CPU throttle alone).
  for (const profile of PROFILES.filter((p) => !process.env.ONLY || p.name.includes(process.env.ONLY))) {
    const times = [], sizes = [], clears = [];
    for (let i = 0; i < RUNS; i++) {
      const context = await browser.newContext(phone);
      const page = await context.newPage();
      const cdp = await context.newCDPSession(page);
      await throttle(cdp, profile);
      const r = await load(page, cdp, base + '?nosw');
      times.push(r.ms);
      sizes.push(r.bytes);
      clears.push(r.clear);
      await context.close();
    }
    rows.push([profile.name, median(times), median(sizes), times, median(clears)]);
    console.error(`web load: ${profile.name}: ${times.map((t) => Math.round(t)).join(', ')} ms`);
  }
  // A repeat visit on slow 4G: the first visit (unthrottled) leaves the offline copy.
  // NO_REPEAT=1 for a build whose page knows no ?sw.
  const times = [], sizes = [];
  for (let i = 0; i < (process.env.NO_REPEAT ? 0 : RUNS); i++) {
    const context = await browser.newContext(phone);
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    await load(page, cdp, base + '?sw');
    const stored = await waitForAsync(page, async () => navigator.serviceWorker.controller &&
      (await caches.keys()).length > 0, null, { timeout: 20_000, polling: 100 }).then(() => true, () => false);
    if (!stored) {  // a build whose worker stays off under automation
      await context.close();
      break;
    }
    await page.waitForTimeout(1000);  // the copy's last files stored
    await throttle(cdp, SLOW);
    const r = await load(page, cdp, base + '?sw');
    times.push(r.ms);
    sizes.push(r.bytes);
    await context.close();
  }
  if (times.length) rows.push(['repeat visit, slow 4G, offline copy', median(times), median(sizes), times]);
  else console.log('(repeat visit: this build keeps no offline copy under automation)');
} finally {
  await browser.close();
  server.close();
}

const pad = (s, n) => String(s).padEnd(n);
console.log(`${pad('profile (network, CPU)', 46)} ${pad('navigation -> Play', 20)} ${pad('on the wire', 12)} ${pad('loading screen gone', 20)} runs (ms)`);
for (const [name, ms, bytes, all, clear] of rows) {
  console.log(`${pad(name, 46)} ${pad((ms / 1000).toFixed(2) + ' s', 20)} ${pad((bytes / 1e6).toFixed(2) + ' MB', 12)} ` +
    `${pad(clear === undefined ? '' : (clear / 1000).toFixed(2) + ' s', 20)} ` + all.map((t) => Math.round(t)).join(', '));
}
