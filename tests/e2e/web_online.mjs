// The web page against the online game service: the page signs in to the server
// named by ?service=, plays a run with touches (the pilot steering between them),
// posts the run's distance, and opens the leaderboard, which must list the rows of
// the other devices already on the server too. Screenshots go to OUT.
//   SERVICE=http://127.0.0.1:8167 PAGE_PORT=8162 node tests/e2e/web_online.mjs
// The server must answer CORS for http://127.0.0.1:PAGE_PORT (--origin).
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { launchChromium, serve, siteDir, watchErrors } from './site.mjs';

const TIMEOUT_MS = 90_000;
const OUT = process.env.OUT || join(process.cwd(), 'build', 'e2e');
const SERVICE = process.env.SERVICE || 'http://127.0.0.1:8167';
const PAGE_PORT = Number(process.env.PAGE_PORT || 8162);
const MIN_ROWS = Number(process.env.MIN_ROWS || 3);
const BUTTON = { start: 0, ok: 1, cancel: 2, continue: 3, pause: 4, login: 19, leaderboard: 21, close: 24,
  resulttitle: 48 };
const STATE = { Title: 0, Ingame: 1, GameOver: 2 };

function fail(message) {
  console.error(`web online: FAILED: ${message}`);
  process.exit(1);
}

// The board as the server has it, read with a throwaway account of the test's own.
async function serverBoard() {
  const created = await (await fetch(`${SERVICE}/v1/players`, { method: 'POST', body: '{}' })).json();
  const res = await fetch(`${SERVICE}/v1/leaderboard/top?n=20`, { headers: { Authorization: `Bearer ${created.token}` } });
  return (await res.json()).rows;
}

async function main() {
  mkdirSync(OUT, { recursive: true });
  const before = await serverBoard();
  const dir = siteDir(fail);
  const server = await serve(dir, PAGE_PORT);
  const url = `http://127.0.0.1:${PAGE_PORT}/?nosw&pilot&service=${encodeURIComponent(SERVICE)}`;
  const browser = await launchChromium(chromium, fail, TIMEOUT_MS);
  const errors = [];
  let failureShot = async () => {};
  try {
    const context = await browser.newContext({
      viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, hasTouch: true,
    });
    const page = await context.newPage();
    watchErrors(page, server, errors, (text) => text.startsWith('Ignored attempt to cancel a touch'));
    await page.goto(url, { timeout: TIMEOUT_MS });
    await page.waitForFunction(() => window.skyglide && window.skyglide.ready && window.skyglide.frames() >= 10,
      null, { timeout: TIMEOUT_MS, polling: 200 });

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
    const steerOff = async (dx) => {
      const box = await canvas.boundingBox();
      const x0 = box.x + box.width / 2 - dx / 2, y = box.y + box.height * 0.65;
      await touch('touchStart', x0, y);
      for (let i = 1; i <= 8; i++) {
        await page.waitForTimeout(35);
        await touch('touchMove', x0 + (dx * i) / 8, y);
      }
      await waitFor(STATE.GameOver, 'ok', 20);
      await touch('touchEnd', x0 + dx, y);
    };
    const waitDistance = async (want, seconds = 60) => {
      const end = Date.now() + seconds * 1000;
      while (Date.now() < end) {
        if ((await state()) !== STATE.Ingame) throw new Error(`the run ended before ${want} m`);
        if ((await page.evaluate(() => Module._sg_distance())) >= want) return;
        await page.waitForTimeout(100);
      }
      throw new Error(`the run did not reach ${want} m`);
    };
    const shot = (name) => page.screenshot({ path: join(OUT, `web-online-${name}.png`) });
    failureShot = () => shot('failure').catch(() => {});

    // Start-up signs in to the server by itself.
    await waitFor(STATE.Title, 'start', 60);
    await page.waitForTimeout(2500);
    await shot('title');

    // One run: the pilot glides, a touch takes her off the track, no continue.
    await tap('start');
    await waitFor(STATE.Ingame, null, 10);
    // The pilot may fall by itself on a loaded machine: any finished run will do.
    let distance = 0;
    try {
      await waitDistance(150);
    } catch (err) {
      if ((await state()) === STATE.Ingame) throw err;
    }
    distance = await page.evaluate(() => Module._sg_distance());
    if ((await state()) === STATE.Ingame) await steerOff((await canvas.boundingBox()).width);
    await waitFor(STATE.GameOver, 'cancel', 20);
    await page.waitForTimeout(800);
    await tap('cancel');
    // The result screen, and back to the title from it.
    await waitFor(STATE.GameOver, 'resulttitle', 20);
    await page.waitForTimeout(1500);
    await shot('result');
    await tap('resulttitle');
    await waitFor(STATE.Title, 'start', 20);

    // The run reached the server.
    let after = [];
    for (let i = 0; i < 50; i++) {
      after = await serverBoard();
      if (after.length > before.length) break;
      await page.waitForTimeout(200);
    }
    if (after.length <= before.length) throw new Error(`the page's run never reached the server (${after.length} rows)`);
    if (after.length < MIN_ROWS) throw new Error(`the board has ${after.length} rows, wanted the devices' too`);
    const mine = after.find((r) => !before.some((b) => b.playerId === r.playerId));
    if (!mine || mine.distance < distance - 50) throw new Error(`the page's row is wrong: ${JSON.stringify(mine)}`);

    // The leaderboard screen with every device's row.
    await waitFor(STATE.Title, 'leaderboard', 10);
    await tap('leaderboard');
    try {
      await waitFor(null, 'close', 15);
    } catch {
      // A banner may have taken the first press: press once more.
      await tap('leaderboard');
      await waitFor(null, 'close', 15);
    }
    await page.waitForTimeout(2500);
    await shot('leaderboard');
    await tap('close');
    await page.waitForTimeout(800);
    if (errors.length) throw new Error(`console errors: ${errors.join(' | ')}`);
    console.log(`web online: ok, board ${after.map((r) => `${r.rank}.${r.name}=${r.distance}`).join(' ')}; ` +
      `screenshots in ${OUT}`);
  } catch (err) {
    // What the page showed when it went wrong, to be looked at.
    await failureShot();
    throw err;
  } finally {
    await browser.close();
    server.close();
  }
}

main().catch((err) => fail(err.message));
