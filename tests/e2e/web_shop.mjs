// Browser shop test of the web build on a 390x844 touch screen: a fresh player runs past
// the first challenge (the pilot aid steers while no finger is down), falls, refuses the
// continue, returns through the result, sees the challenge complete on the title, opens
// the shop with a touch, watches the unlock ceremony, swipes to the next page and back,
// chooses the new avatar, and a reload of the page finds her unlocked and worn.
// Screenshots (web-shop-*.png) go to OUT (default build/e2e). No console errors allowed.
//   node tests/e2e/web_shop.mjs
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { launchChromium, serve, siteDir, watchErrors } from './site.mjs';

const TIMEOUT_MS = 90_000;
const OUT = process.env.OUT || join(process.cwd(), 'build', 'e2e');
const BUTTON = { resulttitle: 48, start: 0, ok: 1, cancel: 2, continue: 3, pause: 4, shop: 5, close: 6, left: 7, right: 8,
  select: 9, buy: 10 };
const STATE = { Title: 0, Ingame: 1, GameOver: 2, Shop: 5 };

function fail(message) {
  console.error(`web shop: FAILED: ${message}`);
  process.exit(1);
}

async function main() {
  mkdirSync(OUT, { recursive: true });
  const dir = siteDir(fail);
  const server = await serve(dir);
  const url = `http://127.0.0.1:${server.address().port}/?nosw&pilot&lang=en`;
  const browser = await launchChromium(chromium, fail, TIMEOUT_MS);
  const errors = [];
  try {
    const context = await browser.newContext({
      viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, hasTouch: true,
    });
    const page = await context.newPage();
    watchErrors(page, server, errors, (text) => text.startsWith('Ignored attempt to cancel a touch'));
    const load = async () => {
      await page.goto(url, { timeout: TIMEOUT_MS });
      await page.waitForFunction(() => window.skyglide && window.skyglide.ready && window.skyglide.frames() >= 10,
        null, { timeout: TIMEOUT_MS, polling: 200 });
    };
    await load();

    const state = () => page.evaluate(() => Module._sg_game_state());
    const probe = async (name) => {
      const line = await page.evaluate(() => Module.UTF8ToString(Module._sg_probe_line()));
      const m = line.match(new RegExp(`(?:^| )${name}=([^ ]+)`));
      return m ? m[1] : null;
    };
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
        if ((await state()) === want && (!button || (await buttonAt(button)))) return;
        await page.waitForTimeout(100);
      }
      throw new Error(`state ${want}${button ? ` with ${button} shown` : ''} did not come (state ${await state()})`);
    };
    const waitProbe = async (name, want, seconds = 15) => {
      const end = Date.now() + seconds * 1000;
      while (Date.now() < end) {
        if ((await probe(name)) === String(want)) return;
        await page.waitForTimeout(100);
      }
      throw new Error(`${name} did not become ${want} (it is ${await probe(name)})`);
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
    // A horizontal swipe across the shop's bottom sheet.
    const swipe = async (dx) => {
      const box = await canvas.boundingBox();
      const x0 = box.x + box.width / 2 - dx / 2, y = box.y + box.height * 0.66;
      await touch('touchStart', x0, y);
      for (let i = 1; i <= 10; i++) {
        await page.waitForTimeout(30);
        await touch('touchMove', x0 + (dx * i) / 10, y);
      }
      await touch('touchEnd', x0 + dx, y);
    };
    const shot = (name) => page.screenshot({ path: join(OUT, `web-shop-${name}.png`) });

    await waitFor(STATE.Title, 'start', 60);
    if ((await probe('unlock')) !== '1') throw new Error('a fresh player has more than the first avatar');
    await page.waitForTimeout(1500);
    await shot('title-fresh');
    // Runs until one has gone past the challenge's 500 m (the browser's slower frames can
    // make the aid miss a landing early on), at most eight.
    for (let run = 1; (await probe('complete')) !== '1'; run++) {
      if (run > 8) throw new Error('eight runs did not complete the first challenge');
      await waitFor(STATE.Title, 'start', 15);
      await tap('start');
      await waitFor(STATE.Ingame, null, 10);
      const end = Date.now() + 60_000;
      while (Date.now() < end && (await state()) === STATE.Ingame &&
             (await page.evaluate(() => Module._sg_distance())) < 700) await page.waitForTimeout(100);
      if ((await state()) === STATE.Ingame) {
        // Off the side, the finger held until she has fallen.
        const box = await canvas.boundingBox();
        await touch('touchStart', box.x + 5, box.y + box.height * 0.65);
        for (let i = 1; i <= 8; i++) {
          await page.waitForTimeout(35);
          await touch('touchMove', box.x + 5 + (box.width * i) / 8, box.y + box.height * 0.65);
        }
        await waitFor(STATE.GameOver, null, 30);
        await touch('touchEnd', box.x + box.width, box.y + box.height * 0.65);
      }
      await waitFor(STATE.GameOver, null, 30);
      // The offer comes at once when due; the result screen a second later.
      await page.waitForTimeout(1500);
      if (await buttonAt('cancel')) {
        await tap('cancel');
        await page.waitForTimeout(1500);
      }
      // The result screen, and back to the title from it.
      await waitFor(STATE.GameOver, 'resulttitle', 10);
      await page.waitForTimeout(800);
      await tap('resulttitle');
      await waitFor(STATE.Title, 'start', 10);
    }
    await waitFor(STATE.Title, 'shop', 10);
    await page.waitForTimeout(1200);
    await shot('title-complete');
    await tap('shop');
    await waitFor(STATE.Shop, 'close', 10);
    await waitProbe('ceremony', 1, 5);
    await page.waitForTimeout(2300);
    await shot('ceremony');
    await waitProbe('unlock', 2, 10);
    await waitProbe('ceremony', 0, 10);
    if ((await probe('avatar')) !== '2') throw new Error('the unlocked avatar is not worn');
    await swipe(-240);
    await waitProbe('selected', 9, 5);
    await page.waitForTimeout(800);
    await shot('locked-page');
    await swipe(240);
    await waitProbe('selected', 1, 5);
    // Slot 1 of the first page is the new avatar: choose her.
    const slot = await page.evaluate(() => {
      const c = document.getElementById('canvas');
      return [Module._sg_button(12, 0), Module._sg_button(12, 1), c.width, c.height];
    });
    const cb = await canvas.boundingBox();
    const sx = cb.x + slot[0] * cb.width / slot[2], sy = cb.y + slot[1] * cb.height / slot[3];
    await touch('touchStart', sx, sy);
    await page.waitForTimeout(120);
    await touch('touchEnd', sx, sy);
    await waitProbe('selected', 2, 5);
    await page.waitForTimeout(600);
    await shot('first-page');
    await tap('select');
    await waitFor(STATE.Title, 'start', 10);
    // The page again, as after closing the browser: the record came back from storage.
    await page.waitForTimeout(1500);
    await load();
    await waitFor(STATE.Title, 'start', 60);
    if ((await probe('unlock')) !== '2' || (await probe('avatar')) !== '2') {
      throw new Error(`after a reload: unlock ${await probe('unlock')}, avatar ${await probe('avatar')}`);
    }
    if (errors.length) throw new Error(`console errors: ${errors.join(' | ')}`);
    console.log(`web shop: ok, screenshots in ${OUT}`);
  } finally {
    await browser.close();
    server.close();
  }
}

main().catch((err) => fail(err.message));
