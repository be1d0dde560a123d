// Browser play test of the web build on a phone-sized touch screen: touch start, drag to
// steer, land, fall off, take the continue, fall again, and return to the title through the
// result. Screenshots of the title, the run and the continue offer go to OUT (default
// build/e2e). Nothing may log a console error meanwhile.
//   node tests/e2e/web_run.mjs
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { STATE, pageTest, phonePage, player, waitRunning } from './play.mjs';

const TIMEOUT_MS = 90_000;
const OUT = process.env.OUT || join(process.cwd(), 'build', 'e2e');

await pageTest('web run', { timeout: TIMEOUT_MS }, async ({ browser, server, base, errors }) => {
  mkdirSync(OUT, { recursive: true });
  const { context, page } = await phonePage(browser, server, errors);
  // ?pilot: the auto-play aid steers whenever no finger is down, so the run reaches the
  // continue distance; every touch below is the player's own.
  await page.goto(`${base}?nosw&pilot`, { timeout: TIMEOUT_MS });
  await waitRunning(page, TIMEOUT_MS);
  const p = await player(page, context, { shots: join(OUT, 'web-run-') });

  await p.waitFor(STATE.Title, 'start', 60);
  await page.waitForTimeout(1500);
  await p.shot('title');
  await p.startRun();
  // Small steers: a 60 px drag moves the avatar about 3 m on this screen (sensitivity × 12 m / width), more
  // than a block, and one that ends at a landing can leave the track before the pilot takes over.
  await p.drag(20);
  await page.waitForTimeout(400);
  await p.drag(-20);
  await page.waitForTimeout(1000);
  await p.shot('ingame');
  const width = (await p.box()).width;
  await p.toOffer(120, width);
  await page.waitForTimeout(800);
  await p.shot('continue');
  await p.tap('ok');
  // The house video plays first: about 12 s and its end card.
  await p.waitFor(STATE.GameContinueStandBy, 'continue', 40);
  await page.waitForTimeout(800);
  await p.tap('continue');
  await p.waitFor(STATE.Ingame, null, 10);
  await page.waitForTimeout(2000);
  await p.steerOff(-width, 'resulttitle');
  await page.waitForTimeout(1500);
  await p.shot('result');
  await p.toTitle();
  await p.waitFor(STATE.Title, 'start', 15);
  return `screenshots in ${OUT}`;
});
