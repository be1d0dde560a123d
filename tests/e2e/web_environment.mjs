// Screenshots of the environment, the promotion and the developer panel in the web page: the
// title with its ship and badges, the link and reward popups, the panel and its figures, and a
// run with the steering aid through the looks (the later skies arrive after the first frame).
//   node tests/e2e/web_environment.mjs        (PORT picks the server's port; OUT the folder)
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { ROOT, launchChromium, serve, siteDir, watchErrors } from './site.mjs';

const TIMEOUT_MS = 120_000;
const OUT = process.env.OUT || join(ROOT, 'build', 'e2e');
const PORT = Number(process.env.PORT || 0);
// Distances of the run's shots and the look each one should show.
const RUN_SHOTS = [[150, 'morning'], [380, 'noon'], [560, 'afternoon'], [800, 'sunset'], [1100, 'dusk'],
  [1450, 'night'], [1800, 'storm'], [2200, 'aurora']];

function fail(message) {
  console.error(`web environment: FAILED: ${message}`);
  process.exit(1);
}

async function main() {
  mkdirSync(OUT, { recursive: true });
  const server = await serve(siteDir(fail), PORT);
  const base = `http://127.0.0.1:${server.address().port}/?nosw`;
  const browser = await launchChromium(chromium, fail, TIMEOUT_MS);
  const errors = [];
  try {
    const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, hasTouch: true });
    const page = await context.newPage();
    watchErrors(page, server, errors, (text) => text.startsWith('Ignored attempt to cancel a touch'));
    let loaded = 0;
    const logs = [];
    page.on('console', (msg) => {
      logs.push(msg.text());
      if (msg.text().includes('LoadedApp')) loaded += 1;
    });
    const title = async () => {
      const want = loaded + 1;
      for (let t = 0; loaded < want && t < TIMEOUT_MS; t += 100) await page.waitForTimeout(100);
      if (loaded < want) throw new Error(`start-up did not finish: ${logs.slice(-5).join(' | ')}`);
      await page.waitForFunction(() => window.skyglide && window.skyglide.ready && Module._sg_game_state() === 0 &&
        Module._sg_button(0, 0) >= 0, null, { timeout: TIMEOUT_MS, polling: 50 });
      await page.waitForTimeout(1500);
    };
    // A point of the 1080x1920 design in page pixels (the canvas scaler matches width and height halfway).
    const box = async () => page.locator('#canvas').boundingBox();
    const tapDesign = async (x, y, fromRight = false, fromBottom = false) => {
      const b = await box();
      const scale = Math.sqrt((b.width / 1080) * (b.height / 1920));
      const px = fromRight ? b.width - x * scale : x * scale;
      const py = fromBottom ? b.height - y * scale : y * scale;
      await page.touchscreen.tap(b.x + px, b.y + py);
      await page.waitForTimeout(1200);
    };
    const centre = async (dx, dy) => {
      const b = await box();
      const scale = Math.sqrt((b.width / 1080) * (b.height / 1920));
      await page.touchscreen.tap(b.x + b.width / 2 + dx * scale, b.y + b.height / 2 + dy * scale);
      await page.waitForTimeout(1200);
    };

    await page.goto(base, { timeout: TIMEOUT_MS });
    await title();
    await page.waitForTimeout(1500);
    await page.screenshot({ path: join(OUT, 'web-env-title.png') });
    await tapDesign(141, 1000);  // the link badge
    await page.screenshot({ path: join(OUT, 'web-env-link-popup.png') });
    await centre(170, 530 - 60 - 85);  // "Play now"
    await page.screenshot({ path: join(OUT, 'web-env-reward-popup.png') });
    await centre(0, 320 - 50 - 80);  // OK
    await tapDesign(141, 1000, true);  // the reward badge (right)
    await page.screenshot({ path: join(OUT, 'web-env-badge-reward.png') });
    await centre(0, 640 / 2 - 56 - 90);  // the one-button popup's OK
    // Keys go to the canvas (a click focuses it on a desktop browser).
    await page.locator('#canvas').focus();
    await page.keyboard.type('dev');
    await page.waitForTimeout(1200);
    await page.screenshot({ path: join(OUT, 'web-env-dev-panel.png') });
    await centre(0, -612);  // the first entry: the figures
    await centre(0, 990);  // outside the list: the panel closes
    await page.screenshot({ path: join(OUT, 'web-env-dev-figures.png') });

    // A run with the steering aid.
    await page.goto(`${base}&pilot`, { timeout: TIMEOUT_MS });
    await title();
    const b = await box();
    const p = await page.evaluate(() => [Module._sg_button(0, 0), Module._sg_button(0, 1),
      document.getElementById('canvas').width, document.getElementById('canvas').height]);
    // Tapped again until the run starts: the intro may still be leaving.
    for (let i = 0; i < 20 && (await page.evaluate(() => Module._sg_game_state())) !== 1; ++i) {
      await page.touchscreen.tap(b.x + p[0] * b.width / p[2], b.y + p[1] * b.height / p[3]);
      await page.waitForTimeout(1000);
    }
    if ((await page.evaluate(() => Module._sg_game_state())) !== 1) throw new Error('the run did not start');
    for (const [distance, name] of RUN_SHOTS) {
      const reached = await page.waitForFunction((d) => Module._sg_distance() >= d || Module._sg_game_state() !== 1,
        distance, { timeout: 4 * TIMEOUT_MS, polling: 100 }).then(() => page.evaluate(() => Module._sg_game_state() === 1));
      if (!reached) {
        // She fell: take the continue (its video plays by itself) and carry on.
        // The continue button, or the popup's OK when the offer comes as a popup.
        for (let k = 0; k < 10 && (await page.evaluate(() => Module._sg_game_state())) !== 1; ++k) {
          for (const which of [3, 1]) {
            const c = await page.evaluate((w) => [Module._sg_button(w, 0), Module._sg_button(w, 1)], which);
            if (c[0] >= 0) await page.touchscreen.tap(b.x + c[0] * b.width / p[2], b.y + c[1] * b.height / p[3]);
          }
          await page.waitForTimeout(1000);
        }
        const back = await page.waitForFunction(() => Module._sg_game_state() === 1, null, { timeout: 20_000, polling: 100 })
          .then(() => true, () => false);
        if (!back) {
          console.log(`web environment: the run ended before ${distance} m`);
          break;
        }
        await page.waitForFunction((d) => Module._sg_distance() >= d || Module._sg_game_state() !== 1, distance,
          { timeout: 4 * TIMEOUT_MS, polling: 100 });
        if ((await page.evaluate(() => Module._sg_game_state())) !== 1) break;
      }
      console.log(`web environment: ${distance} m after ${Math.round(performance.now() / 1000)} s`);
      await page.waitForTimeout(1500);  // into the blend toward the new look
      await page.screenshot({ path: join(OUT, `web-env-run-${name}.png`) });
    }
    if (errors.length) throw new Error(`console errors: ${errors.join(' | ')}`);
    console.log(`web environment: ok, in ${OUT}`);
  } finally {
    await browser.close();
    server.close();
  }
}

main().catch((err) => fail(err.message));
