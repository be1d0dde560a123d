// The page's memory over a long auto-play session: the wasm heap's size (it only grows, so a
// flat line means no frame ever needed more), the JS heap, frames and runs, once a minute.
//   SITE=build/web-site node bench/web_heap.mjs [MINUTES]     (default 60)
import { createRequire } from 'node:module';
const require = createRequire(new URL('../tests/e2e/package.json', import.meta.url));
const { chromium } = require('playwright-core');
const { launchChromium, serve, siteDir } = await import('../tests/e2e/site.mjs');

const MINUTES = Number(process.argv[2] || 60);
const fail = (m) => { console.error(`web heap: FAILED: ${m}`); process.exit(1); };
const server = await serve(siteDir(fail), {});
const browser = await launchChromium(chromium, fail, 120_000, ['--enable-precise-memory-info']);
const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, hasTouch: true });
const page = await context.newPage();
await page.goto(`http://127.0.0.1:${server.address().port}/?nosw&autoplay`, { timeout: 120_000 });
await page.waitForFunction(() => window.skyglide && window.skyglide.ready && window.skyglide.frames() >= 10,
  null, { timeout: 120_000, polling: 200 });
const sample = () => page.evaluate(() => ({
  wasm: Module.HEAPU8.length,
  js: performance.memory ? performance.memory.usedJSHeapSize : 0,
  frames: window.skyglide.frames(),
  state: Module._sg_game_state(),
  distance: Module._sg_distance(),
}));
const mb = (b) => (b / 1048576).toFixed(1);
console.log('minute  wasm heap MB  JS heap MB  frames  state  distance');
const first = await sample();
let last = first;
for (let minute = 0; minute <= MINUTES; minute++) {
  if (minute > 0) await page.waitForTimeout(60_000);
  last = await sample();
  console.log(`${String(minute).padStart(6)}  ${mb(last.wasm).padStart(12)}  ${mb(last.js).padStart(10)}  ` +
    `${String(last.frames).padStart(6)}  ${String(last.state).padStart(5)}  ${String(last.distance).padStart(8)}`);
}
console.log(`wasm heap ${mb(first.wasm)} -> ${mb(last.wasm)} MB over ${MINUTES} min, ${last.frames - first.frames} frames`);
await browser.close();
server.close();
