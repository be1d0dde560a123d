// Every screen of the web page on a phone, with touches: title, options (the language's own
// button, the music switch), title, a run with the hint, pause and resume, the continue offer
// and button, the result, the title, the shop, the title. One screenshot per
// screen in OUT as web-<lang>-<w>x<h>-<screen>.png; nothing may log a console error.
//   LANGS=en,de,ar,ja,th SIZES=390x844,360x640 node tests/e2e/web_screens.mjs
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { STATE, pageTest, phonePage, player, waitRunning } from './play.mjs';

const TIMEOUT_MS = 90_000;
const OUT = process.env.OUT || join(process.cwd(), 'build', 'e2e', 'screens');
const LANGS = (process.env.LANGS || 'en').split(',');
const SIZES = (process.env.SIZES || '390x844').split(',').map((s) => s.split('x').map(Number));
// The options' language buttons (probe targets lang0 .. lang15) by the game's language number.
const LANGUAGE = { ko: 0, ja: 1, en: 2, fr: 3, it: 4, de: 5, es: 6, id: 9, pt: 10, ru: 11, th: 12, tr: 13, ar: 14, vi: 15 };
// Each touch waits a moment after it for the screen to take it.
const TAP = { after: 150 };

async function session(browser, server, base, lang, [w, h]) {
  const tag = `web-${lang}-${w}x${h}`;
  const errors = [];
  const { context, page } = await phonePage(browser, server, errors, { width: w, height: h });
  try {
    await page.goto(`${base}?nosw&pilot&lang=${lang}`, { timeout: TIMEOUT_MS });
    await waitRunning(page, TIMEOUT_MS);
    const p = await player(page, context, { tag, shots: join(OUT, `${tag}-`) });

    await p.waitFor(STATE.Title, 'start', 60);
    await page.waitForTimeout(1500);
    await p.shot('title');
    await p.tap('option', TAP);
    await p.waitFor(STATE.Option, 'music', 10);
    await page.waitForTimeout(800);
    await p.shot('options');
    await p.tap(`lang${LANGUAGE[lang.slice(0, 2)] ?? 2}`, TAP);
    await p.tap('music', TAP);
    await page.waitForTimeout(300);
    await p.shot('options-changed');
    await p.tap('optionclose', TAP);
    await p.waitFor(STATE.Title, 'start', 10);
    await page.waitForTimeout(1000);
    await p.tap('start', TAP);
    await p.waitFor(STATE.Ingame, null, 10);
    await page.waitForTimeout(300);
    await p.shot('run-hint');
    await p.waitDistance(40);
    await p.waitFor(STATE.Ingame, 'pause', 10);
    await p.shot('run');
    await p.tap('pause', TAP);
    await p.waitFor(STATE.Ingame, 'pausecontinue', 10);
    await page.waitForTimeout(600);
    await p.shot('pause');
    await p.tap('pausecontinue', TAP);
    // The offer needs a fall beyond the first hundred metres.
    const width = (await p.box()).width;
    await p.toOffer(120, width, { seconds: 45, tap: TAP });
    await page.waitForTimeout(800);
    await p.shot('continue-offer');
    await p.tap('ok', TAP);
    await p.waitFor(STATE.GameContinueStandBy, 'continue', 45);  // the house video plays first
    await page.waitForTimeout(800);
    await p.shot('continue');
    await p.tap('continue', TAP);
    await p.waitFor(STATE.Ingame, null, 10);
    await page.waitForTimeout(2000);
    await p.steerOff(-width, 'resulttitle', 45);
    await page.waitForTimeout(1500);
    await p.shot('result');
    await p.tap('resulttitle', TAP);
    // A store-review milestone brings its question on the way: declined.
    for (let i = 0; i < 50 && (await p.state()) !== STATE.Title; i++) {
      if (await p.shown('cancel')) {
        await page.waitForTimeout(800);
        await p.shot('review');
        await p.tap('cancel', TAP);
        break;
      }
      await page.waitForTimeout(100);
    }
    await p.waitFor(STATE.Title, 'start', 15);
    await page.waitForTimeout(1200);
    await p.shot('title-after');
    await p.tap('shop', TAP);
    await p.waitFor(STATE.Shop, 'close', 15);
    await page.waitForTimeout(1500);
    await p.shot('shop');
    await p.tap('close', TAP);
    await p.waitFor(STATE.Title, 'start', 15);
    if (errors.length) throw new Error(`${tag}: console errors: ${errors.join(' | ')}`);
    console.log(`web screens: ${tag} ok`);
  } finally {
    await context.close();
  }
}

await pageTest('web screens', { timeout: TIMEOUT_MS }, async ({ browser, server, base }) => {
  mkdirSync(OUT, { recursive: true });
  for (const size of SIZES) for (const lang of LANGS) await session(browser, server, base, lang, size);
  return `screenshots in ${OUT}`;
});
