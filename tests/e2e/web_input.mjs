// Browser test of touch input on the web build: in headless Chromium with a touch screen, a
// drag on the canvas reaches the game as touches (down, moves, up) and as no mouse press;
// a mouse click still arrives as one press; after the touch the page's audio runs. Nothing may
// log a console error meanwhile.
//   node tests/e2e/web_input.mjs
// SITE: a folder to serve as is (default: tools/serve-web.sh --assemble, then build/web-site)
// CHROMIUM: the browser (default: chromium on PATH)
import { pageTest, player, waitRunning } from './play.mjs';
import { watchErrors } from './site.mjs';

const TIMEOUT_MS = 60_000;
// Indices of sg_input_stats.
const STAT = { touchDowns: 0, touchMoves: 1, touchUps: 2, mouseDowns: 3, mouseFromTouchDropped: 4 };

await pageTest('web input', { timeout: TIMEOUT_MS }, async ({ browser, server, base, errors }) => {
  const url = `${base}?nosw`;
  const context = await browser.newContext({
    viewport: { width: 540, height: 960 }, deviceScaleFactor: 1, hasTouch: true,
  });
  const page = await context.newPage();
  watchErrors(page, server, errors);

  await page.goto(url, { timeout: TIMEOUT_MS });
  const framesNow = () => page.evaluate(() => window.skyglide.frames());
  const waitFrames = async (n) => {
    const target = (await framesNow()) + n;
    await page.waitForFunction((t) => window.skyglide.frames() >= t, target, { timeout: TIMEOUT_MS, polling: 50 });
  };
  await waitRunning(page, TIMEOUT_MS);
  const hasStats = await page.evaluate(() => typeof Module._sg_input_stats === 'function');
  if (!hasStats) throw new Error('the build exports no _sg_input_stats');
  const stats = () => page.evaluate(() => [0, 1, 2, 3, 4].map((i) => Module._sg_input_stats(i)));

  const box = await page.locator('#canvas').boundingBox();
  const x0 = box.x + box.width * 0.3, y = box.y + box.height * 0.6;
  const before = await stats();
  // A drag of one finger across the canvas, a frame or more between its steps.
  const { touch } = await player(page, context);
  await touch('touchStart', x0, y);
  await waitFrames(2);
  for (let i = 1; i <= 5; i++) {
    await touch('touchMove', x0 + i * 20, y);
    await waitFrames(1);
  }
  await touch('touchEnd', x0 + 100, y);
  await waitFrames(3);
  const afterTouch = await stats();
  const d = (a, b, k) => a[STAT[k]] - b[STAT[k]];
  if (d(afterTouch, before, 'touchDowns') !== 1) throw new Error(`touch downs: ${d(afterTouch, before, 'touchDowns')}, want 1`);
  if (d(afterTouch, before, 'touchMoves') < 3) throw new Error(`touch moves: ${d(afterTouch, before, 'touchMoves')}, want 3 or more`);
  if (d(afterTouch, before, 'touchUps') !== 1) throw new Error(`touch ups: ${d(afterTouch, before, 'touchUps')}, want 1`);
  if (d(afterTouch, before, 'mouseDowns') !== 0) throw new Error(`the drag also pressed the mouse ${d(afterTouch, before, 'mouseDowns')} times`);

  // The first touch also lets the page's sound start (browsers hold audio until a gesture).
  const audio = await page.evaluate(() => window.skyglide.audio?.state || 'none');
  if (audio !== 'running') throw new Error(`audio after the first touch: ${audio}, want running`);

  // The counter itself sees a real mouse.
  await page.mouse.click(x0, y);
  await waitFrames(3);
  const afterClick = await stats();
  if (d(afterClick, afterTouch, 'mouseDowns') !== 1) throw new Error(`mouse click counted ${d(afterClick, afterTouch, 'mouseDowns')} times, want 1`);
  if (d(afterClick, afterTouch, 'touchDowns') !== 0) throw new Error('a mouse click counted as a touch');
  return `touch ${d(afterTouch, before, 'touchDowns')}/${d(afterTouch, before, 'touchMoves')}/` +
    `${d(afterTouch, before, 'touchUps')}, mouse presses from touch 0, ` +
    `dropped mouse-from-touch ${d(afterTouch, before, 'mouseFromTouchDropped')}`;
});
