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
import { STATE, check, pageTest, phonePage, player, waitRunning, waitTitle } from './play.mjs';
import { ROOT } from './site.mjs';

const TIMEOUT_MS = 90_000;
const OUT = process.env.OUT || join(process.cwd(), 'build', 'e2e');

await pageTest('web ads', { timeout: TIMEOUT_MS }, async ({ browser, server, base, errors }) => {
  mkdirSync(OUT, { recursive: true });
  // Two plays done (the run below is the third, after which the title offers its video).
  const saveDir = mkdtempSync(join(tmpdir(), 'sg-web-ads-'));
  execFileSync('python3', [join(ROOT, 'tools', 'make_save.py'), saveDir, 'playCount=2', 'gemCount=100']);
  const save = [...readFileSync(join(saveDir, 'game.dat'))];
  // Short ads, as tests/e2e/window_ads.sh has. The house ads read the file at each show, so the
  // video closed early gets a long one instead: on a loaded machine the tap lands seconds late,
  // and a short video could have ended (and paid) by then.
  const settings = '{"videoSeconds": 6, "endCardSeconds": 2, "closeDelaySeconds": 3}';
  const longVideo = '{"videoSeconds": 60, "endCardSeconds": 2, "closeDelaySeconds": 3}';
  const adSettings = (text) => page.evaluate((t) => FS.writeFile('/data/house_ads.json', t), text);

  const { context, page } = await phonePage(browser, server, errors);
  // The save and the ad settings go into the page's data folder, then the page starts again on them.
  // The game writes its own save once its start-up is done: seed only after that (the title's
  // start button), or a slow start-up overwrites the seed.
  await page.goto(`${base}?nosw&pilot&ads-on&lang=en`, { timeout: TIMEOUT_MS });
  await waitRunning(page, TIMEOUT_MS);
  await waitTitle(page, { timeout: TIMEOUT_MS, polling: 100 });
  await page.waitForTimeout(1000);
  await page.evaluate(([bytes, text]) => new Promise((ok, bad) => {
    FS.writeFile('/data/game.dat', new Uint8Array(bytes));
    FS.writeFile('/data/house_ads.json', text);
    FS.syncfs(false, (err) => (err ? bad(err) : ok()));
  }), [save, settings]);
  await page.reload({ timeout: TIMEOUT_MS });
  await waitRunning(page, TIMEOUT_MS);
  await waitTitle(page, { timeout: TIMEOUT_MS, polling: 100 });
  const p = await player(page, context, { shots: join(OUT, 'web-ads-') });
  const gems = await p.probe('gems');
  check(gems === '100', `the seeded save was not loaded (gems ${gems})`);
  const analytics = () => page.evaluate(() => {
    try { return FS.readFile('/data/analytics.jsonl', { encoding: 'utf8' }); } catch (e) { return ''; }
  });
  const count = (text, what) => text.split('\n').filter((l) => l.includes(`"event":"${what}"`)).length;

  await p.waitFor(STATE.Title, 'start', 60);
  await page.waitForTimeout(2500);
  await p.shot('banner');
  await p.startRun();
  const width = (await p.box()).width;
  await p.toOffer(120, width);
  await page.waitForTimeout(800);
  await p.tap('ok');
  await p.waitFor(null, 'adclose', 15);
  await page.waitForTimeout(2500);
  await p.shot('video');
  await p.waitFor(STATE.GameContinueStandBy, 'continue', 20);
  await page.waitForTimeout(800);  // the button's entrance
  await p.tap('continue');
  await p.waitFor(STATE.Ingame, null, 10);
  await page.waitForTimeout(1500);
  // No retry left: the result screen, and back to the title from it.
  await p.steerOff(-width, 'resulttitle');
  await page.waitForTimeout(1500);
  await p.toTitle();
  await p.waitFor(STATE.Title, 'offer', 15);
  await page.waitForTimeout(1500);
  await p.shot('title-offer');
  // Closed early: told there is no reward, and none comes.
  await adSettings(longVideo);
  await p.tap('offer');
  await p.waitFor(null, 'adclose', 15);
  await page.waitForTimeout(2000);
  await p.tap('adclose');
  await p.waitFor(null, 'adany', 5);
  await p.shot('video-close-early');
  await p.tap('adany');
  await p.waitGone('adclose', 5);
  await page.waitForTimeout(500);
  check(await p.shown('offer'), 'the offer went away without a reward');
  check(count(await analytics(), 'Watch_RandomAD') === 0, 'a reward for a video closed early');
  // Watched: the gems.
  await adSettings(settings);
  await p.tap('offer');
  await p.waitFor(null, 'adclose', 15);
  await p.waitGone('adclose', 20);
  await page.waitForTimeout(600);
  await p.shot('reward');
  check(count(await analytics(), 'Watch_RandomAD') === 1, 'no reward for the watched video');
  await p.tap('ok');
  await page.waitForTimeout(800);
  // A refused continue: the interstitial on the way back to the title.
  await p.startRun();
  await p.toOffer(110, width);
  await page.waitForTimeout(800);
  await p.tap('cancel');
  await p.waitFor(STATE.GameOver, 'resulttitle', 10);
  await page.waitForTimeout(1500);
  await p.toTitle();
  await page.waitForTimeout(1000);
  check(!(await p.shown('adclose')), "the interstitial's close button did not wait");
  await p.shot('interstitial-wait');
  await p.waitFor(null, 'adclose', 15);
  await p.shot('interstitial');
  await p.tap('adclose');
  await p.waitGone('adclose', 5);

  // The events are in IndexedDB: a fresh page reads them back from there. The game flushes
  // /data a few seconds after a write; on a loaded machine its frames (and so the interstitial's
  // event and that flush) come late, so wait until the page's IndexedDB holds them, then reload.
  const stored = (text) => count(text, 'InterstitialADImpression') >= 1 && count(text, 'RewardADImpression') >= 3;
  const inIndexedDb = () => page.evaluate(() => new Promise((ok) => {
    const open = indexedDB.open('/data');  // the data folder's store, as the runtime keeps it
    open.onerror = () => ok('');
    open.onsuccess = () => {
      const db = open.result;
      const get = db.transaction('FILE_DATA', 'readonly').objectStore('FILE_DATA').get('/data/analytics.jsonl');
      get.onerror = () => { db.close(); ok(''); };
      get.onsuccess = () => {
        db.close();
        ok(get.result && get.result.contents ? new TextDecoder().decode(get.result.contents) : '');
      };
    };
  }));
  await p.until('the events in IndexedDB', async () => stored(await inIndexedDb()), 30);
  const before = await analytics();
  await page.reload({ timeout: TIMEOUT_MS });
  await waitRunning(page, TIMEOUT_MS);
  const after = await analytics();
  check(stored(after),
    `the analytics lines did not survive a reload (${after.split('\n').length} lines)`);
  check(after.startsWith(before.slice(0, 200)), 'the stored analytics file differs');
  return `screenshots in ${OUT}`;
});
