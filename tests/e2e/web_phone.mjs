// The phone-web checklist, in Chromium on a phone-sized touch screen:
//   - the installed page: the manifest opens it in portrait, full screen, with icons that exist
//     at their stated sizes;
//   - audio held until the first touch (as iOS does) runs from that touch on, through the
//     page's AudioWorklet, with sound in it; a hidden page suspends it;
//   - the browser's back gesture reaches the game's back key and never leaves the page;
//   - the page hidden pauses the run and flushes /data to IndexedDB;
//   - lasting storage is asked for once a first run has ended, not before.
//   node tests/e2e/web_phone.mjs      (SITE, CHROMIUM, E2E_PORT as for the other page tests)
import { STATE, check, pageTest, phonePage, player, waitRunning } from './play.mjs';

const TIMEOUT_MS = 90_000;

await pageTest('web phone', { timeout: TIMEOUT_MS }, async ({ browser, server, base, errors, done }) => {
  const { context, page } = await phonePage(browser, server, errors, { isMobile: true });

  // The installed page.
  await page.goto(base + '?nosw&pilot', { timeout: TIMEOUT_MS });
  const manifest = await page.evaluate(async () => {
    const href = document.querySelector('link[rel=manifest]').href;
    const m = await (await fetch(href)).json();
    const icons = [];
    for (const icon of m.icons) {
      const img = new Image();
      img.src = new URL(icon.src, href).href;
      await img.decode();
      icons.push({ sizes: icon.sizes, real: `${img.naturalWidth}x${img.naturalHeight}`, type: icon.type });
    }
    return { display: m.display, orientation: m.orientation, start: m.start_url, icons };
  });
  check(manifest.display === 'fullscreen', `manifest display is ${manifest.display}`);
  check(manifest.orientation === 'portrait', `manifest orientation is ${manifest.orientation}`);
  check(manifest.icons.some((i) => i.sizes === '512x512') && manifest.icons.some((i) => i.sizes === '192x192'),
    'manifest lacks a 192 or 512 icon');
  for (const i of manifest.icons) check(i.sizes === i.real, `icon said ${i.sizes} but is ${i.real}`);
  done.push('manifest');

  await waitRunning(page, TIMEOUT_MS);
  const p = await player(page, context);
  const audio = () => page.evaluate(() => {
    const a = window.skyglide.audio;
    return a ? { backend: a.backend, state: a.context ? a.context.state : a.state, rate: a.rate,
      mixed: a.framesMixed, played: a.framesPlayed, peak: a.peak } : { state: 'none' };
  });
  const audioState = async () => (await audio()).state;

  await p.until('the title', async () => (await p.state()) === STATE.Title && (await p.shown('start')));
  await page.waitForTimeout(1000);

  // Audio before and after the first touch. Headless Chromium starts every audio context
  // running whatever its policy, so the context is put where a phone keeps it (suspended
  // until a gesture); the page must resume it at the first touch.
  await page.evaluate(() => window.skyglide.audio.context.suspend());
  const before = await audioState();
  check(before === 'suspended', `audio before any touch is ${before}, not suspended`);

  // The back gesture on the title: the game's back key (its quit question), the page stays.
  const url = page.url();
  const history = await page.evaluate(() => history.length);
  await page.evaluate(() => history.back());
  await p.until('the quit question', async () => (await p.shown('ok')) && (await p.shown('cancel')), 20);
  check(page.url() === url, `the back gesture left the page for ${page.url()}`);
  check((await page.evaluate(() => window.skyglide.backPresses)) === 1, 'the game did not get the back key');
  await page.evaluate(() => history.back());  // a second back closes the question
  await p.until('the question to close', async () => !(await p.shown('cancel')), 20);
  check(page.url() === url && (await page.evaluate(() => history.length)) === history,
    'the back trap did not re-arm');
  done.push('back gesture');

  await p.tap('start');
  await p.until('the run', async () => (await p.state()) === STATE.Ingame, 10);
  await p.until('audio to run after the first touch', async () => (await audioState()) === 'running', 15);
  // The worklet plays the mix: half a second of frames out of it, and not silence (the run's
  // sounds; the page's tests keep the volume at its default).
  await p.until('the worklet to play sound', async () => {
    const a = await audio();
    return a.played > a.rate / 2 && a.peak > 0.01;
  }, 20);
  const heard = await audio();
  check(heard.backend === 'worklet', `audio plays through ${heard.backend}, not the worklet`);
  done.push(`audio unlock (worklet at ${heard.rate} Hz: ${heard.played} frames played, peak ${heard.peak.toFixed(2)})`);
  check((await page.evaluate(() => window.skyglide.persisted)) === null, 'lasting storage was asked before a run ended');

  // The page hidden mid-run: flushed at once, and paused when it comes back.
  await page.waitForTimeout(1500);
  const syncsBefore = await page.evaluate(() => window.skyglide.syncs);
  const setVisibility = (v) => page.evaluate((value) => {
    Object.defineProperty(document, 'visibilityState', { value, configurable: true });
    Object.defineProperty(document, 'hidden', { value: value === 'hidden', configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  }, v);
  await setVisibility('hidden');
  await p.until('a hidden page to suspend its audio', async () => (await audioState()) === 'suspended', 10);
  // A flush already on its way makes this one wait for it (queued, not dropped).
  await p.until('hiding the page to flush /data', async () => (await page.evaluate(() => window.skyglide.syncs)) > syncsBefore, 10);
  await page.waitForTimeout(300);
  await setVisibility('visible');
  await p.until('audio to come back with the page', async () => (await audioState()) === 'running', 10);
  await page.waitForTimeout(500);
  const d0 = await page.evaluate(() => Module._sg_distance());
  await page.waitForTimeout(1200);
  const d1 = await page.evaluate(() => Module._sg_distance());
  check(d0 > 0 && d1 === d0, `the run went on behind a hidden page (${d0} m, then ${d1} m)`);
  check((await p.state()) === STATE.Ingame, 'the run ended while hidden');
  done.push('hidden page pauses and flushes');

  // Lasting storage once the first run has ended: resume and let the run end (no steering).
  await page.goto(base + '?nosw&autoplay&no-steer', { timeout: TIMEOUT_MS });
  await p.until('the end of a run', async () => (await page.evaluate(() => window.skyglide.ready)) &&
    (await p.state()) === STATE.GameOver, 60);
  await p.until('the storage question', async () => (await page.evaluate(() => window.skyglide.persisted)) !== null, 15);
  done.push(`storage.persist asked after the first run (granted: ${await page.evaluate(() => window.skyglide.persisted)})`);

  return done.join('; ');
});
