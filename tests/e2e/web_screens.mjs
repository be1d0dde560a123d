// Every screen of the web page on a phone, with touches: title, options (the language's own
// button, the music switch), title, a run with the hint, pause and resume, the continue offer
// and button, the result, the title, the shop, the title. One screenshot per
// screen in OUT as web-<lang>-<w>x<h>-<screen>.png; nothing may log a console error.
//   LANGS=en,de,ar,ja,th SIZES=390x844,360x640 node tests/e2e/web_screens.mjs
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { launchChromium, serve, siteDir, watchErrors } from './site.mjs';

const TIMEOUT_MS = 90_000;
const OUT = process.env.OUT || join(process.cwd(), 'build', 'e2e', 'screens');
const LANGS = (process.env.LANGS || 'en').split(',');
const SIZES = (process.env.SIZES || '390x844').split(',').map((s) => s.split('x').map(Number));
const BUTTON = {
  start: 0, ok: 1, cancel: 2, continue: 3, pause: 4, shop: 5, close: 6, option: 41, freegem: 42, boosterbuy: 43,
  boosteron: 44, pausecontinue: 45, pauserestart: 46, pausemenu: 47, resulttitle: 48, optionclose: 49,
  sound: 50, music: 51,
};
const STATE = { Title: 0, Ingame: 1, GameOver: 2, GameContinueStandBy: 4, Option: 6 };
// The options' language buttons: 100 + the game's language number.
const LANGUAGE = { ko: 0, ja: 1, en: 2, fr: 3, it: 4, de: 5, es: 6, id: 9, pt: 10, ru: 11, th: 12, tr: 13, ar: 14, vi: 15 };

function fail(message) {
  console.error(`web screens: FAILED: ${message}`);
  process.exit(1);
}

async function session(browser, server, lang, [w, h]) {
  const tag = `web-${lang}-${w}x${h}`;
  const errors = [];
  const context = await browser.newContext({ viewport: { width: w, height: h }, deviceScaleFactor: 2, hasTouch: true });
  try {
    const page = await context.newPage();
    watchErrors(page, server, errors, (text) => text.startsWith('Ignored attempt to cancel a touch'));
    await page.goto(`http://127.0.0.1:${server.address().port}/?nosw&pilot&lang=${lang}`, { timeout: TIMEOUT_MS });
    await page.waitForFunction(() => window.skyglide && window.skyglide.ready && window.skyglide.frames() >= 10,
      null, { timeout: TIMEOUT_MS, polling: 200 });
    const state = () => page.evaluate(() => Module._sg_game_state());
    const canvas = page.locator('#canvas');
    const buttonAt = async (which) => {
      const p = await page.evaluate((b) => {
        const c = document.getElementById('canvas');
        return [Module._sg_button(b, 0), Module._sg_button(b, 1), c.width, c.height];
      }, typeof which === 'number' ? which : BUTTON[which]);
      if (p[0] < 0) return null;
      const box = await canvas.boundingBox();
      return { x: box.x + p[0] * box.width / p[2], y: box.y + p[1] * box.height / p[3] };
    };
    const waitFor = async (want, button, seconds = 30) => {
      const end = Date.now() + seconds * 1000;
      while (Date.now() < end) {
        if ((await state()) === want && (button === undefined || button === null || (await buttonAt(button)))) return;
        await page.waitForTimeout(100);
      }
      throw new Error(`${tag}: state ${want}${button ? ` with ${button} shown` : ''} did not come (state ${await state()})`);
    };
    const cdp = await context.newCDPSession(page);
    const touch = (type, x, y) => cdp.send('Input.dispatchTouchEvent', {
      type, touchPoints: type === 'touchEnd' ? [] : [{ x, y, id: 1 }],
    });
    const tap = async (which) => {
      // A button may come back a moment later (the pause button after a show animation).
      let p = await buttonAt(which);
      for (let i = 0; !p && i < 30; i++) {
        await page.waitForTimeout(100);
        p = await buttonAt(which);
      }
      if (!p) throw new Error(`${tag}: ${which} is not shown (state ${await state()})`);
      await touch('touchStart', p.x, p.y);
      await page.waitForTimeout(120);
      await touch('touchEnd', p.x, p.y);
      await page.waitForTimeout(150);
    };
    const slide = async (dx, steps) => {
      const box = await canvas.boundingBox();
      const x0 = box.x + box.width / 2 - dx / 2, y = box.y + box.height * 0.65;
      await touch('touchStart', x0, y);
      for (let i = 1; i <= steps; i++) {
        await page.waitForTimeout(35);
        await touch('touchMove', x0 + (dx * i) / steps, y);
      }
      return [x0 + dx, y];
    };
    const drag = async (dx) => {
      const [x, y] = await slide(dx, 12);
      await touch('touchEnd', x, y);
    };
    const steerOff = async (dx, button) => {
      const [x, y] = await slide(dx, 8);
      await waitFor(STATE.GameOver, button, 45);
      await touch('touchEnd', x, y);
    };
    const waitDistance = async (want, seconds = 40) => {
      const end = Date.now() + seconds * 1000;
      while (Date.now() < end) {
        if ((await state()) !== STATE.Ingame) throw new Error(`${tag}: the run ended before ${want} m`);
        if ((await page.evaluate(() => Module._sg_distance())) >= want) return;
        await page.waitForTimeout(100);
      }
      throw new Error(`${tag}: the run did not reach ${want} m`);
    };
    const shot = (name) => page.screenshot({ path: join(OUT, `${tag}-${name}.png`) });

    await waitFor(STATE.Title, 'start', 60);
    await page.waitForTimeout(1500);
    await shot('title');
    await tap('option');
    await waitFor(STATE.Option, 'music', 10);
    await page.waitForTimeout(800);
    await shot('options');
    await tap(100 + (LANGUAGE[lang.slice(0, 2)] ?? 2));
    await tap('music');
    await page.waitForTimeout(300);
    await shot('options-changed');
    await tap('optionclose');
    await waitFor(STATE.Title, 'start', 10);
    await page.waitForTimeout(1000);
    await tap('start');
    await waitFor(STATE.Ingame, null, 10);
    await page.waitForTimeout(300);
    await shot('run-hint');
    await waitDistance(40);
    await waitFor(STATE.Ingame, 'pause', 10);
    await shot('run');
    await tap('pause');
    await waitFor(STATE.Ingame, 'pausecontinue', 10);
    await page.waitForTimeout(600);
    await shot('pause');
    await tap('pausecontinue');
    // The offer needs a fall beyond the first hundred metres.
    await waitDistance(120);
    const width = (await canvas.boundingBox()).width;
    await steerOff(width, 'ok');
    await page.waitForTimeout(800);
    await shot('continue-offer');
    await tap('ok');
    await waitFor(STATE.GameContinueStandBy, 'continue', 45);  // the house video plays first
    await page.waitForTimeout(800);
    await shot('continue');
    await tap('continue');
    await waitFor(STATE.Ingame, null, 10);
    await page.waitForTimeout(2000);
    await steerOff(-width, 'resulttitle');
    await page.waitForTimeout(1500);
    await shot('result');
    await tap('resulttitle');
    // A store-review milestone brings its question on the way: declined.
    for (let i = 0; i < 50 && (await state()) !== STATE.Title; i++) {
      if (await buttonAt('cancel')) {
        await page.waitForTimeout(800);
        await shot('review');
        await tap('cancel');
        break;
      }
      await page.waitForTimeout(100);
    }
    await waitFor(STATE.Title, 'start', 15);
    await page.waitForTimeout(1200);
    await shot('title-after');
    await tap('shop');
    await waitFor(5, 'close', 15);
    await page.waitForTimeout(1500);
    await shot('shop');
    await tap('close');
    await waitFor(STATE.Title, 'start', 15);
    if (errors.length) throw new Error(`${tag}: console errors: ${errors.join(' | ')}`);
    console.log(`web screens: ${tag} ok`);
  } finally {
    await context.close();
  }
}

async function main() {
  mkdirSync(OUT, { recursive: true });
  const server = await serve(siteDir(fail));
  const browser = await launchChromium(chromium, fail, TIMEOUT_MS);
  try {
    for (const size of SIZES) for (const lang of LANGS) await session(browser, server, lang, size);
    console.log(`web screens: ok, screenshots in ${OUT}`);
  } finally {
    await browser.close();
    server.close();
  }
}

main().catch((err) => fail(err.message));
