// The house ads played with touches on the web page (phone-sized screen, every ad kind on
// with ?ads-on, the developer panel's switch): the banner on the title; a run, a fall, the
// continue video watched to the end; on the title the video offer closed early (no gems),
// then watched (gems); the interstitial after a refused continue. The analytics lines must
// also be in IndexedDB after the page is reloaded. Screenshots in OUT (web-ads-*.png).
//   node tests/e2e/web_ads.mjs
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { ROOT, launchChromium, serve, siteDir, watchErrors } from './site.mjs';

const TIMEOUT_MS = 90_000;
const OUT = process.env.OUT || join(process.cwd(), 'build', 'e2e');
const BUTTON = { start: 0, ok: 1, cancel: 2, continue: 3, pause: 4, adclose: 26, adkeep: 27, adany: 28, offer: 29, resulttitle: 48 };
const STATE = { Title: 0, Ingame: 1, GameOver: 2, GameContinueStandBy: 4 };

function fail(message) {
  console.error(`web ads: FAILED: ${message}`);
  process.exit(1);
}

async function main() {
  mkdirSync(OUT, { recursive: true });
  // Two plays done (the run below is the third, after which the title offers its video).
  const saveDir = mkdtempSync(join(tmpdir(), 'sg-web-ads-'));
  execFileSync('python3', [join(ROOT, 'tools', 'make_save.py'), saveDir, 'playCount=2', 'gemCount=100']);
  const save = [...readFileSync(join(saveDir, 'game.dat'))];
  const settings = '{"videoSeconds": 6, "endCardSeconds": 2, "closeDelaySeconds": 3}';

  const dir = siteDir(fail);
  const server = await serve(dir);
  const url = `http://127.0.0.1:${server.address().port}/?nosw&pilot&ads-on&lang=en`;
  const browser = await launchChromium(chromium, fail, TIMEOUT_MS);
  const errors = [];
  try {
    const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, hasTouch: true });
    const page = await context.newPage();
    watchErrors(page, server, errors, (text) => text.startsWith('Ignored attempt to cancel a touch'));
    const ready = () => page.waitForFunction(() => window.skyglide && window.skyglide.ready && window.skyglide.frames() >= 10,
      null, { timeout: TIMEOUT_MS, polling: 200 });
    // The save and the ad settings go into the page's data folder, then the page starts again on them.
    // The game writes its own save once its start-up is done: seed only after that (the title's
    // start button), or a slow start-up overwrites the seed.
    const titleShown = () => page.waitForFunction(() => window.skyglide && window.skyglide.ready &&
      Module._sg_game_state() === 0 && Module._sg_button(0, 0) >= 0, null, { timeout: TIMEOUT_MS, polling: 100 });
    await page.goto(url, { timeout: TIMEOUT_MS });
    await ready();
    await titleShown();
    await page.waitForTimeout(1000);
    await page.evaluate(([bytes, text]) => new Promise((ok, bad) => {
      FS.writeFile('/data/game.dat', new Uint8Array(bytes));
      FS.writeFile('/data/house_ads.json', text);
      FS.syncfs(false, (err) => (err ? bad(err) : ok()));
    }), [save, settings]);
    await page.reload({ timeout: TIMEOUT_MS });
    await ready();
    await titleShown();
    const gems = await page.evaluate(() => / gems=(\d+)/.exec(Module.UTF8ToString(Module._sg_probe_line()))?.[1]);
    if (gems !== '100') fail(`the seeded save was not loaded (gems ${gems})`);

    const state = () => page.evaluate(() => Module._sg_game_state());
    const canvas = page.locator('#canvas');
    const buttonAt = async (name) => {
      const p = await page.evaluate((w) => {
        const c = document.getElementById('canvas');
        return [Module._sg_button(w, 0), Module._sg_button(w, 1), c.width, c.height];
      }, BUTTON[name]);
      if (p[0] < 0) return null;
      const box = await canvas.boundingBox();
      return { x: box.x + p[0] * box.width / p[2], y: box.y + p[1] * box.height / p[3] };
    };
    const waitFor = async (want, button, seconds = 30) => {
      const end = Date.now() + seconds * 1000;
      while (Date.now() < end) {
        if ((want === null || (await state()) === want) && (!button || (await buttonAt(button)))) return;
        await page.waitForTimeout(100);
      }
      throw new Error(`state ${want}${button ? ` with ${button} shown` : ''} did not come (state ${await state()})`);
    };
    const waitGone = async (button, seconds = 30) => {
      const end = Date.now() + seconds * 1000;
      while (Date.now() < end) {
        if (!(await buttonAt(button))) return;
        await page.waitForTimeout(100);
      }
      throw new Error(`${button} still shown`);
    };
    const cdp = await context.newCDPSession(page);
    const touch = (type, x, y) => cdp.send('Input.dispatchTouchEvent', {
      type, touchPoints: type === 'touchEnd' ? [] : [{ x, y, id: 1 }],
    });
    const tap = async (name) => {
      const p = await buttonAt(name);
      if (!p) throw new Error(`${name} is not shown`);
      await touch('touchStart', p.x, p.y);
      await page.waitForTimeout(120);
      await touch('touchEnd', p.x, p.y);
    };
    const steerOff = async (dx, button = 'ok') => {
      const box = await canvas.boundingBox();
      const x0 = box.x + box.width / 2 - dx / 2, y = box.y + box.height * 0.65;
      await touch('touchStart', x0, y);
      for (let i = 1; i <= 8; i++) {
        await page.waitForTimeout(35);
        await touch('touchMove', x0 + (dx * i) / 8, y);
      }
      await waitFor(STATE.GameOver, button, 20);
      await touch('touchEnd', x0 + dx, y);
    };
    const waitDistance = async (want, seconds = 40) => {
      const end = Date.now() + seconds * 1000;
      while (Date.now() < end) {
        if ((await state()) !== STATE.Ingame) throw new Error(`the run ended before ${want} m`);
        if ((await page.evaluate(() => Module._sg_distance())) >= want) return;
        await page.waitForTimeout(100);
      }
      throw new Error(`the run did not reach ${want} m`);
    };
    const analytics = () => page.evaluate(() => {
      try { return FS.readFile('/data/analytics.jsonl', { encoding: 'utf8' }); } catch (e) { return ''; }
    });
    const count = (text, what) => text.split('\n').filter((l) => l.includes(`"event":"${what}"`)).length;
    const shot = (name) => page.screenshot({ path: join(OUT, `web-ads-${name}.png`) });

    await waitFor(STATE.Title, 'start', 60);
    await page.waitForTimeout(2500);
    await shot('banner');
    await tap('start');
    await waitFor(STATE.Ingame, null, 10);
    await waitDistance(120);
    const width = (await canvas.boundingBox()).width;
    await steerOff(width);
    await page.waitForTimeout(800);
    await tap('ok');
    await waitFor(null, 'adclose', 15);
    await page.waitForTimeout(2500);
    await shot('video');
    await waitFor(STATE.GameContinueStandBy, 'continue', 20);
    await page.waitForTimeout(800);  // the button's entrance
    await tap('continue');
    await waitFor(STATE.Ingame, null, 10);
    await page.waitForTimeout(1500);
    // No retry left: the result screen, and back to the title from it.
    await steerOff(-width, 'resulttitle');
    await page.waitForTimeout(1500);
    await tap('resulttitle');
    await waitFor(STATE.Title, 'offer', 15);
    await page.waitForTimeout(1500);
    await shot('title-offer');
    // Closed early: told there is no reward, and none comes.
    await tap('offer');
    await waitFor(null, 'adclose', 15);
    await page.waitForTimeout(2000);
    await tap('adclose');
    await waitFor(null, 'adany', 5);
    await shot('video-close-early');
    await tap('adany');
    await waitGone('adclose', 5);
    await page.waitForTimeout(500);
    if (!(await buttonAt('offer'))) throw new Error('the offer went away without a reward');
    if (count(await analytics(), 'Watch_RandomAD') !== 0) throw new Error('a reward for a video closed early');
    // Watched: the gems.
    await tap('offer');
    await waitFor(null, 'adclose', 15);
    await waitGone('adclose', 20);
    await page.waitForTimeout(600);
    await shot('reward');
    if (count(await analytics(), 'Watch_RandomAD') !== 1) throw new Error('no reward for the watched video');
    await tap('ok');
    await page.waitForTimeout(800);
    // A refused continue: the interstitial on the way back to the title.
    await tap('start');
    await waitFor(STATE.Ingame, null, 10);
    await waitDistance(110);
    await steerOff(width);
    await page.waitForTimeout(800);
    await tap('cancel');
    await waitFor(STATE.GameOver, 'resulttitle', 10);
    await page.waitForTimeout(1500);
    await tap('resulttitle');
    await page.waitForTimeout(1500);
    if (await buttonAt('adclose')) throw new Error("the interstitial's close button did not wait");
    await shot('interstitial-wait');
    await waitFor(null, 'adclose', 15);
    await shot('interstitial');
    await tap('adclose');
    await waitGone('adclose', 5);

    // The events are in IndexedDB: a fresh page reads them back from there.
    await page.waitForTimeout(3500);
    const before = await analytics();
    await page.reload({ timeout: TIMEOUT_MS });
    await ready();
    const after = await analytics();
    if (count(after, 'InterstitialADImpression') < 1 || count(after, 'RewardADImpression') < 3)
      throw new Error(`the analytics lines did not survive a reload (${after.split('\n').length} lines)`);
    if (!after.startsWith(before.slice(0, 200))) throw new Error('the stored analytics file differs');
    if (errors.length) throw new Error(`console errors: ${errors.join(' | ')}`);
    console.log(`web ads: ok, screenshots in ${OUT}`);
  } finally {
    await browser.close();
    server.close();
  }
}

main().catch((err) => fail(err.message));
