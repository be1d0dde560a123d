// Browser shop test of the web build on a 390x844 touch screen: a fresh player runs past
// the first challenge (the pilot aid steers while no finger is down), falls, refuses the
// continue, returns through the result, sees the challenge complete on the title, opens
// the shop with a touch, watches the unlock ceremony, swipes to the next page and back,
// chooses the new avatar, and a reload of the page finds her unlocked and worn.
// Screenshots (web-shop-*.png) go to OUT (default build/e2e). No console errors allowed.
//   node tests/e2e/web_shop.mjs
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { STATE, check, pageTest, phonePage, player, waitRunning } from './play.mjs';

const TIMEOUT_MS = 90_000;
const OUT = process.env.OUT || join(process.cwd(), 'build', 'e2e');

await pageTest('web shop', { timeout: TIMEOUT_MS }, async ({ browser, server, base, errors }) => {
  mkdirSync(OUT, { recursive: true });
  const { context, page } = await phonePage(browser, server, errors);
  const load = async () => {
    await page.goto(`${base}?nosw&pilot&lang=en`, { timeout: TIMEOUT_MS });
    await waitRunning(page, TIMEOUT_MS);
  };
  await load();
  const p = await player(page, context, { shots: join(OUT, 'web-shop-') });
  // A horizontal swipe across the shop's bottom sheet.
  const swipe = (dx) => p.drag(dx, { steps: 10, y: 0.66, pause: 30 });

  await p.waitFor(STATE.Title, 'start', 60);
  check((await p.probe('unlock')) === '1', 'a fresh player has more than the first avatar');
  await page.waitForTimeout(1500);
  await p.shot('title-fresh');
  // Runs until one has gone past the challenge's 500 m (the browser's slower frames can
  // make the aid miss a landing early on), at most eight.
  for (let run = 1; (await p.probe('complete')) !== '1'; run++) {
    check(run <= 8, 'eight runs did not complete the first challenge');
    await p.waitFor(STATE.Title, 'start', 15);
    await p.startRun();
    const end = Date.now() + 60_000;
    while (Date.now() < end && (await p.state()) === STATE.Ingame && (await p.distance()) < 700) {
      await page.waitForTimeout(100);
    }
    if ((await p.state()) === STATE.Ingame) {
      // Off the side, the finger held until she has fallen.
      await p.steerOff((await p.box()).width, null, 30, { from: 5 });
    }
    await p.waitFor(STATE.GameOver, null, 30);
    // The offer comes at once when due (refused), else the result screen a second later.
    let offer = false;
    await p.until('the continue offer or the result', async () => {
      const { shown } = await p.look(['ok', 'cancel', 'resulttitle']);
      offer = shown.ok && shown.cancel && !shown.resulttitle;
      return offer || shown.resulttitle;
    }, 15);
    if (offer) {
      await page.waitForTimeout(500);
      await p.tap('cancel');
    }
    // The result screen, and back to the title from it.
    await p.waitFor(STATE.GameOver, 'resulttitle', 15);
    await page.waitForTimeout(800);
    await p.toTitle();
    await p.waitFor(STATE.Title, 'start', 15);
  }
  await p.waitFor(STATE.Title, 'shop', 10);
  await page.waitForTimeout(1200);
  await p.shot('title-complete');
  await p.tap('shop');
  await p.waitFor(STATE.Shop, 'close', 10);
  await p.waitProbe('ceremony', 1, 5);
  await page.waitForTimeout(2300);
  await p.shot('ceremony');
  await p.waitProbe('unlock', 2, 10);
  await p.waitProbe('ceremony', 0, 10);
  check((await p.probe('avatar')) === '2', 'the unlocked avatar is not worn');
  await swipe(-240);
  await p.waitProbe('selected', 9, 5);
  await page.waitForTimeout(800);
  await p.shot('locked-page');
  await swipe(240);
  await p.waitProbe('selected', 1, 5);
  // Slot 1 of the first page is the new avatar: choose her.
  await p.tap('slot1');
  await p.waitProbe('selected', 2, 5);
  await page.waitForTimeout(600);
  await p.shot('first-page');
  await p.tap('select');
  await p.waitFor(STATE.Title, 'start', 10);
  // The page again, as after closing the browser: the record came back from storage.
  await page.waitForTimeout(1500);
  await load();
  await p.waitFor(STATE.Title, 'start', 60);
  check((await p.probe('unlock')) === '2' && (await p.probe('avatar')) === '2',
    `after a reload: unlock ${await p.probe('unlock')}, avatar ${await p.probe('avatar')}`);
  return `screenshots in ${OUT}`;
});
