// The offline copy (web/sw.js), switched on for this test with ?sw:
//   - after one visit the page reaches its Play button with the network off;
//   - a new build served in its place replaces the old one on the next load, and that load
//     asks only for the new build's files (no script of one build with another's wasm).
//   node tests/e2e/web_offline.mjs      (SITE, CHROMIUM, E2E_PORT as for the other page tests)
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { check, failer, pageTest, phonePage, waitForAsync, waitTitle } from './play.mjs';
import { siteDir } from './site.mjs';

const TIMEOUT_MS = 90_000;

const fail = failer('web offline');

// A copy of the site to serve and to turn into "the next build".
const site = mkdtempSync(join(tmpdir(), 'sg-offline-'));
cpSync(siteDir(fail), site, { recursive: true });
const oldVersion = /const VERSION = '([^']+)'/.exec(readFileSync(join(site, 'sw.js'), 'utf8'))?.[1];
if (!oldVersion || oldVersion.startsWith('__')) fail('the site is not stamped with a version (tools/serve-web.sh)');
const newVersion = oldVersion + 'n';
function publishNextBuild() {
  for (const f of ['index.html', 'boot.js', 'sw.js']) {
    const p = join(site, f);
    writeFileSync(p, readFileSync(p, 'utf8').split(oldVersion).join(newVersion));
  }
}

const after = () => rmSync(site, { recursive: true, force: true });
await pageTest('web offline', { timeout: TIMEOUT_MS, site, after }, async ({ browser, server, base, errors, done }) => {
  const url = `${base}?sw`;
  // Offline, the browser's own notes about failed update checks are expected.
  const { context, page } = await phonePage(browser, server, errors, { hasTouch: false,
    ignore: (t) => /Failed to (fetch|update)|ERR_INTERNET_DISCONNECTED|net::/.test(t) });
  // In the page: a worker's answer to a question (sw.js's message handler), or a note.
  await context.addInitScript(() => {
    window.askWorker = (worker, question) => (worker ? new Promise((resolve) => {
      const channel = new MessageChannel();
      channel.port1.onmessage = (e) => resolve(e.data);
      worker.postMessage(question, [channel.port2]);
      setTimeout(() => resolve('(no answer)'), 5000);
    }) : Promise.resolve('(no worker)'));
  });
  const atTitle = () => waitTitle(page, { timeout: TIMEOUT_MS });
  const stored = (version) => page.evaluate(async (v) => {
    const c = await caches.open('skyglide-' + v);
    return (await c.keys()).map((r) => new URL(r.url).pathname + new URL(r.url).search);
  }, version);

  // First visit: the worker installs and keeps the build.
  await page.goto(url, { timeout: TIMEOUT_MS });
  await atTitle();
  await page.waitForFunction(() => navigator.serviceWorker.controller, null, { timeout: TIMEOUT_MS, polling: 100 });
  await waitForAsync(page, async (v) => (await (await caches.open('skyglide-' + v)).keys()).length >= 10,
    oldVersion, { timeout: TIMEOUT_MS, what: 'the offline copy' });
  const kept = await stored(oldVersion);
  for (const f of ['skyglide.wasm', 'skyglide.js', 'first.pack', 'stream.pack']) {
    check(kept.includes(`/${f}?v=${oldVersion}`), `the offline copy lacks ${f} (has ${kept.join(', ')})`);
  }
  done.push('installed');

  // The network off: the stored copy starts the game.
  await context.setOffline(true);
  await page.reload({ timeout: TIMEOUT_MS });
  await atTitle();
  await page.waitForFunction(() => window.skyglide.streamed, null, { timeout: 20_000, polling: 100 });
  done.push('plays offline (with its later content)');
  await context.setOffline(false);

  // The next build: this load still runs the old one whole, the worker updates beside it.
  publishNextBuild();
  await page.reload({ timeout: TIMEOUT_MS });
  await atTitle();
  check((await page.evaluate(() => Module.skyglideVersion)) === oldVersion, 'the reload did not come from the stored copy');
  // The old build's worker, as this page sees it, to tell the next one from it.
  await page.evaluate(async () => { window.oldWorker = (await navigator.serviceWorker.getRegistration()).active; });
  await page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r && r.update()));
  await waitForAsync(page, async (v) => (await caches.keys()).includes('skyglide-' + v) &&
    (await (await caches.open('skyglide-' + v)).keys()).length >= 10, newVersion,
  { timeout: TIMEOUT_MS, what: "the next build's copy" });
  // A full copy is not yet a worker in charge: its install ends, then the browser stops the
  // old worker and the new one activates. An event that reaches the old worker meanwhile (the
  // page's own fetches) starts it again, and then it must go idle first, which the browser
  // sees after some 30 s without events; but here (the test driver attaches DevTools to every
  // worker) a restarted old worker stayed running for 90 s without a single event. So
  // the wait never asks the old worker anything (each question is an event for it), and once
  // the page has nothing in flight the test stops an old worker still running (once it says it
  // holds no answer open), as the browser does with an idle one.
  const tookOver = Date.now();
  let stops = 0;
  const workers = new Map();
  const cdp = await context.newCDPSession(page);
  cdp.on('ServiceWorker.workerVersionUpdated', (e) => {
    for (const v of e.versions) workers.set(v.versionId, v);
  });
  await cdp.send('ServiceWorker.enable');
  const inCharge = () => page.evaluate(async () => {
    const r = await navigator.serviceWorker.getRegistration();
    return !!(r && r.active && r.active !== window.oldWorker && r.active.state === 'activated');
  });
  // Quiet: no fetch of the game's in flight for the last 2 s (it prefetches icons one by one).
  let quietSince = null, lastStop = 0;
  while (!(await inCharge())) {
    if (Date.now() > tookOver + TIMEOUT_MS) check(false, "the next build's worker in charge did not come within 90 s");
    const now = Date.now();
    const idle = await page.evaluate(() => skyglide.streamed && skyglide.fontsPending() === 0);
    quietSince = idle ? (quietSince ?? now) : null;
    const old = [...workers.values()].find((v) => v.status === 'activated' && v.runningStatus === 'running');
    const waiting = [...workers.values()].some((v) => v.status === 'installed');
    if (old && waiting && quietSince !== null && now - quietSince > 2000 && now - lastStop > 5000) {
      // Only an idle one: an answer it never finishes would hold a player's update back.
      const open = await page.evaluate(() => askWorker(window.oldWorker, 'open'));
      check(open === 0, `the old worker holds ${open} answers open while the page is quiet`);
      await cdp.send('ServiceWorker.stopWorker', { versionId: old.versionId });
      lastStop = now;
      stops++;
    }
    await page.waitForTimeout(100);
  }
  // Both builds' workers are at sw.js: the one in charge now is asked once which build it serves.
  const served = await page.evaluate(async () => askWorker((await navigator.serviceWorker.getRegistration()).active, 'version'));
  check(served === newVersion, `the worker in charge serves build ${served}, not the next one`);
  if (process.env.SW_TIMES) console.log(`web offline: the next worker took over ${Date.now() - tookOver} ms after its copy was full (old worker stopped ${stops}x)`);

  // The load after: the new build, and only its files.
  const navigations = [];
  page.on('response', (r) => {
    if (r.request().isNavigationRequest() && r.frame() === page.mainFrame()) {
      navigations.push(r.text().then((t) => `${r.status()} from ${r.fromServiceWorker() ? 'the worker' : 'the network'}` +
        ` (page of ${/boot\.js\?v=([0-9a-z]+)/.exec(t)?.[1]})`, () => 'unreadable'));
    }
  });
  await page.reload({ timeout: TIMEOUT_MS });
  await atTitle();
  const ran = await page.evaluate(() => Module.skyglideVersion);
  if (ran !== newVersion) {
    // What answered this load, and what each build's copy would give a navigation.
    const state = await page.evaluate(async () => {
      const r = await navigator.serviceWorker.getRegistration();
      const ask = async (w) => (w ? `${w.state} ${await askWorker(w, 'version')}` : 'none');
      const copies = [];
      for (const k of await caches.keys()) {
        const hit = await (await caches.open(k)).match('./');
        copies.push(`${k}: ${hit ? /boot\.js\?v=([0-9a-z]+)/.exec(await hit.text())?.[1] : 'no page'}`);
      }
      const nav = performance.getEntriesByType('navigation')[0];
      return `controller ${await ask(navigator.serviceWorker.controller)}; active ${await ask(r?.active)}; ` +
        `waiting ${await ask(r?.waiting)}; installing ${await ask(r?.installing)}; ` +
        `navigation workerStart ${nav?.workerStart}; copies ${copies.join(', ')}`;
    });
    check(false, `the next load did not run the new build (ran ${ran}; navigation ${(await Promise.all(navigations)).join(', ')}; ${state})`);
  }
  const asked = await page.evaluate(() => performance.getEntriesByType('resource').map((e) => e.name)
    .filter((n) => /[?&]v=/.test(n)));
  const mixed = asked.filter((n) => !n.includes(`v=${newVersion}`));
  check(asked.length >= 4 && mixed.length === 0, `the new page asked for other builds' files: ${mixed.join(', ')}`);
  done.push('a new build replaces the old on the next load, unmixed');
  return done.join('; ');
});
