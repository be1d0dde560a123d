// Browser play test of the web build on a phone-sized touch screen: touch start, drag to
// steer, land, fall off, take the continue, fall again, and return to the title through the
// result. Screenshots of the title, the run and the continue offer go to OUT (default
// build/e2e). Nothing may log a console error meanwhile.
//   node tests/e2e/web_run.mjs
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { launchChromium, serve, siteDir, watchErrors } from './site.mjs';

const TIMEOUT_MS = 90_000;
const OUT = process.env.OUT || join(process.cwd(), 'build', 'e2e');
const BUTTON = { start: 0, ok: 1, cancel: 2, continue: 3, pause: 4, resulttitle: 48 };
const STATE = { Title: 0, Ingame: 1, GameOver: 2, GameContinueStandBy: 4 };

function fail(message) {
  console.error(`web run: FAILED: ${message}`);
  process.exit(1);
}

async function main() {
  mkdirSync(OUT, { recursive: true });
  const dir = siteDir(fail);
  const server = await serve(dir);
  // ?pilot: the auto-play aid steers whenever no finger is down, so the run reaches the
  // continue distance; every touch below is the player's own.
  const url = `http://127.0.0.1:${server.address().port}/?nosw&pilot`;
  const browser = await launchChromium(chromium, fail, TIMEOUT_MS);
  const errors = [];
  try {
    const context = await browser.newContext({
      viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, hasTouch: true,
    });
    const page = await context.newPage();
    // Chromium's note on a synthetic touch that starts while it still thinks the last drag
    // scrolls; the page has touch-action: none, so nothing scrolls and the game got the touch.
    watchErrors(page, server, errors, (text) => text.startsWith('Ignored attempt to cancel a touch'));
    await page.goto(url, { timeout: TIMEOUT_MS });
    await page.waitForFunction(() => window.skyglide && window.skyglide.ready && window.skyglide.frames() >= 10,
      null, { timeout: TIMEOUT_MS, polling: 200 });

    const state = () => page.evaluate(() => Module._sg_game_state());
    const canvas = page.locator('#canvas');
    // A button's centre in page pixels (the game reports drawable pixels).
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
    const drag = async (dx) => {
      const box = await canvas.boundingBox();
      const x0 = box.x + box.width / 2 - dx / 2, y = box.y + box.height * 0.65;
      await touch('touchStart', x0, y);
      for (let i = 1; i <= 12; i++) {
        await page.waitForTimeout(35);
        await touch('touchMove', x0 + (dx * i) / 12, y);
      }
      await touch('touchEnd', x0 + dx, y);
    };
    // Drags to the side and keeps the finger down until the avatar has fallen.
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
    const shot = (name) => page.screenshot({ path: join(OUT, `web-run-${name}.png`) });

    await waitFor(STATE.Title, 'start', 60);
    await page.waitForTimeout(1500);
    await shot('title');
    await tap('start');
    await waitFor(STATE.Ingame, null, 10);
    await drag(60);
    await page.waitForTimeout(400);
    await drag(-60);
    await page.waitForTimeout(1000);
    await shot('ingame');
    await waitDistance(120);
    const width = (await canvas.boundingBox()).width;
    await steerOff(width);
    await page.waitForTimeout(800);
    await shot('continue');
    await tap('ok');
    // The house video plays first: about 12 s and its end card.
    await waitFor(STATE.GameContinueStandBy, 'continue', 40);
    await page.waitForTimeout(800);
    await tap('continue');
    await waitFor(STATE.Ingame, null, 10);
    await page.waitForTimeout(2000);
    await steerOff(-width, 'resulttitle');
    await page.waitForTimeout(1500);
    await shot('result');
    await tap('resulttitle');
    await waitFor(STATE.Title, 'start', 15);
    if (errors.length) throw new Error(`console errors: ${errors.join(' | ')}`);
    console.log(`web run: ok, screenshots in ${OUT}`);
  } finally {
    await browser.close();
    server.close();
  }
}

main().catch((err) => fail(err.message));
