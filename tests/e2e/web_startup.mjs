// The web page's time to the title in headless Chromium: from navigation to the title panel's
// start button on screen, several loads, median printed. Run after the web build:
//   node tests/e2e/web_startup.mjs [RUNS]   (a benchmark, not a test: it only prints)
import { chromium } from 'playwright-core';
import { failer, waitTitle } from './play.mjs';
import { launchChromium, serve, siteDir } from './site.mjs';

const fail = failer('web startup');

const runs = Number(process.argv[2] || 5);
const server = await serve(siteDir(fail));
const url = `http://127.0.0.1:${server.address().port}/?nosw`;
const browser = await launchChromium(chromium, fail, 60_000);
const times = [];
try {
  for (let i = 0; i < runs; i++) {
    // A new context each time: nothing cached from the previous load.
    const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 2 });
    const page = await context.newPage();
    const t0 = Date.now();
    await page.goto(url);
    await waitTitle(page, { timeout: 60_000, polling: 20 });
    times.push(Date.now() - t0);
    await context.close();
  }
} finally {
  await browser.close();
  server.close();
}
times.sort((a, b) => a - b);
console.log(`web: navigation to the title's start button, median ${times[Math.floor(times.length / 2)]} ms ` +
  `(min ${times[0]}, max ${times[times.length - 1]}, ${times.length} loads, loopback, no throttling)`);
