// Screenshots of the environment, the promotion and the developer panel in the web page: the
// title with its ship and badges, the link and reward popups, the panel and its figures, and a
// run with the steering aid through the looks (the later skies arrive after the first frame).
//   node tests/e2e/web_environment.mjs        (PORT picks the server's port; OUT the folder)
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { STATE, pageTest, phonePage, player, waitTitle } from './play.mjs';
import { ROOT } from './site.mjs';

const TIMEOUT_MS = 120_000;
const OUT = process.env.OUT || join(ROOT, 'build', 'e2e');
// Distances of the run's shots and the look each one should show.
const RUN_SHOTS = [[150, 'morning'], [380, 'noon'], [560, 'afternoon'], [800, 'sunset'], [1100, 'dusk'],
  [1450, 'night'], [1800, 'storm'], [2200, 'aurora']];

// PORT (or SG_PORT) picks the server's port.
const port = process.env.PORT ? Number(process.env.PORT) : undefined;

await pageTest('web environment', { timeout: TIMEOUT_MS, port }, async ({ browser, server, base: root, errors }) => {
  mkdirSync(OUT, { recursive: true });
  const base = `${root}?nosw`;
  const { context, page } = await phonePage(browser, server, errors);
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
    await waitTitle(page, { timeout: TIMEOUT_MS });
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
  await tapDesign(121, 870);  // the link badge (left)
  await page.screenshot({ path: join(OUT, 'web-env-link-popup.png') });
  await centre(170, 530 - 60 - 85);  // "Play now"
  await page.screenshot({ path: join(OUT, 'web-env-reward-popup.png') });
  await centre(0, 320 - 50 - 80);  // OK
  await tapDesign(141, 770, true);  // the reward badge (right)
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
  const p = await player(page, context);
  // Tapped again until the run starts: the intro may still be leaving.
  for (let i = 0; i < 20 && (await p.state()) !== STATE.Ingame; ++i) {
    if (await p.shown('start')) await p.tap('start');
    await page.waitForTimeout(1000);
  }
  if ((await p.state()) !== STATE.Ingame) throw new Error('the run did not start');
  const running = async () => (await p.state()) === STATE.Ingame;
  // Until the run is `d` m along or over; whether it still runs.
  const reach = async (d) => {
    await p.until(`${d} m or the run's end`, async () => !(await running()) || (await p.distance()) >= d,
      4 * TIMEOUT_MS / 1000);
    return running();
  };
  for (const [distance, name] of RUN_SHOTS) {
    if (!(await reach(distance))) {
      // She fell: take the continue (its video plays by itself) and carry on.
      // The continue button, or the popup's OK when the offer comes as a popup.
      for (let k = 0; k < 10 && !(await running()); ++k) {
        for (const which of ['continue', 'ok']) {
          const at = await p.at(which);
          if (at) await p.tapAt(at.x, at.y);
        }
        await page.waitForTimeout(1000);
      }
      const back = await p.waitFor(STATE.Ingame, null, 20).then(() => true, () => false);
      if (!back) {
        console.log(`web environment: the run ended before ${distance} m`);
        break;
      }
      if (!(await reach(distance))) break;
    }
    console.log(`web environment: ${distance} m after ${Math.round(performance.now() / 1000)} s`);
    await page.waitForTimeout(1500);  // into the blend toward the new look
    await page.screenshot({ path: join(OUT, `web-env-run-${name}.png`) });
  }
  return `in ${OUT}`;
});
