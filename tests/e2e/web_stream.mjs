// The page before its later content has come (a phone on a slow network): stream.pack and the
// full Latin font are held back while a player looks at the title, opens the shop and the
// options and plays the first part of a run; then they land and the run goes on. Nothing may
// be missing meanwhile (no "not found" / "cannot load" in the game's log, no console error):
// everything waits for its files or draws without them. Screenshots (web-stream-*.png) go to
// OUT (default build/e2e); TEST_LANG=ja plays it in Japanese.
//   node tests/e2e/web_stream.mjs
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { STATE, check, pageTest, phonePage, player } from './play.mjs';

const TIMEOUT_MS = 120_000;
const OUT = process.env.OUT || join(process.cwd(), 'build', 'e2e');
const LANG = process.env.TEST_LANG || '';
const HELD = /\/(stream\.pack|fonts\/NotoSans-Regular\.ttf)(\?|$)/;
// What the game logs when a file it wants is not there.
const MISSING = /not found|cannot load|did not come|no animation|drawn as a plain colour/;

await pageTest('web stream', { timeout: TIMEOUT_MS }, async ({ browser, server, base, errors, done }) => {
  mkdirSync(OUT, { recursive: true });
  const { context, page } = await phonePage(browser, server, errors);
  const missing = [];
  page.on('console', (msg) => { if (MISSING.test(msg.text())) missing.push(msg.text()); });
  const held = [];
  await page.route(HELD, (route) => { held.push(route); });
  const tag = LANG ? `${LANG}-` : '';
  const query = `?nosw&pilot${LANG ? `&lang=${LANG}` : ''}`;
  await page.goto(base + query, { timeout: TIMEOUT_MS });
  const p = await player(page, context, { shots: join(OUT, `web-stream-${tag}`) });

  await p.waitFor(STATE.Title, 'start', 90);
  await page.waitForTimeout(1500);
  check(!(await page.evaluate(() => window.skyglide.streamed)), 'the stream landed although it was held');
  check(held.some((r) => r.request().url().includes('stream.pack')), 'the page never asked for stream.pack');
  await p.shot('held-title');
  done.push('title without the stream');

  await p.tap('shop');
  await p.waitFor(STATE.Shop, 'close', 15);
  await page.waitForTimeout(1200);
  await p.shot('held-shop');
  // The other avatars' models come with the stream: a preview of one keeps the old model
  // until then, and the title shows the worn avatar after the shop closes.
  await p.tap('slot1');
  await p.waitProbe('selected', 2, 5);
  await page.waitForTimeout(1200);
  await p.shot('held-shop-other');
  await p.tap('close');
  await p.waitFor(STATE.Title, 'start', 15);
  check((await p.probe('avatar')) === '1', `the title wears avatar ${await p.probe('avatar')} after a preview`);
  done.push('shop without the stream');
  // The shop's closing hands the title its touches a moment after the title shows.
  await page.waitForTimeout(1000);

  await p.tap('option');
  await p.waitFor(STATE.Option, 'optionclose', 15);
  await page.waitForTimeout(1200);
  await p.shot('held-options');
  await p.tap('optionclose');
  await p.waitFor(STATE.Title, 'start', 15);
  done.push('options without the stream');
  // As after the shop: the options' closing still holds the touches a moment.
  await page.waitForTimeout(1000);

  await p.startRun();
  const frames0 = await page.evaluate(() => window.skyglide.frames());
  await page.waitForTimeout(4000);
  const frames1 = await page.evaluate(() => window.skyglide.frames());
  check(frames1 - frames0 > 5, `the run hardly drew without the stream (${frames1 - frames0} frames in 4 s)`);
  await p.shot('held-run');
  done.push('run without the stream');

  const routes = held.splice(0);
  for (const r of routes) await r.continue();
  await page.unroute(HELD);
  await page.waitForFunction(() => window.skyglide.streamed, null, { timeout: 30_000, polling: 100 });
  await page.waitForFunction(() => window.skyglide.fontsPending() === 0, null, { timeout: 30_000, polling: 100 });
  await page.waitForTimeout(2000);
  await p.shot('landed');
  done.push('landed');
  check(missing.length === 0, `the game missed files: ${missing.slice(0, 5).join(' | ')}`);
  return `${routes.length} downloads held, screenshots in ${OUT}`;
});
