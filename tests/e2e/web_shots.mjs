// Screenshots of the web page to look at (not a pass/fail test beyond the page running): the
// start-up bar, the title with three different avatars (one not yet unlocked, so shown as a
// silhouette) and a run with gems and a combo. Files go to OUT (default build/e2e).
//   node tests/e2e/web_shots.mjs
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { ROOT, launchChromium, serve, siteDir, watchErrors } from './site.mjs';

const TIMEOUT_MS = 90_000;
const OUT = process.env.OUT || join(ROOT, 'build', 'e2e');
// Worn avatar and highest unlocked avatar of each title shot.
const AVATARS = [[12, 56], [45, 56], [30, 20]];

function fail(message) {
  console.error(`web shots: FAILED: ${message}`);
  process.exit(1);
}

function saveFile(worn, unlocked) {
  const dir = mkdtempSync(join(tmpdir(), 'sg-save-'));
  const r = spawnSync('python3', [join(ROOT, 'tools', 'make_save.py'), dir, `currentAvatarTID=${worn}`,
    `currentAvatarUnlockTID=${unlocked}`], { stdio: 'inherit' });
  if (r.status !== 0) fail('tools/make_save.py failed');
  return readFileSync(join(dir, 'game.dat')).toString('base64');
}

async function main() {
  mkdirSync(OUT, { recursive: true });
  const server = await serve(siteDir(fail));
  const base = `http://127.0.0.1:${server.address().port}/?nosw`;
  const browser = await launchChromium(chromium, fail, TIMEOUT_MS);
  const errors = [];
  try {
    const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, hasTouch: true });
    const page = await context.newPage();
    watchErrors(page, server, errors, (text) => text.startsWith('Ignored attempt to cancel a touch'));
    const title = async () => {
      await page.waitForFunction(() => window.skyglide && window.skyglide.ready && Module._sg_game_state() === 0 &&
        Module._sg_button(0, 0) >= 0, null, { timeout: TIMEOUT_MS, polling: 50 });
      await page.waitForTimeout(1500);
    };

    // The bar while start-up runs: as soon as the game draws.
    await page.goto(base, { timeout: TIMEOUT_MS });
    await page.waitForFunction(() => window.skyglide && window.skyglide.frames() >= 3, null, { timeout: TIMEOUT_MS, polling: 10 });
    await page.screenshot({ path: join(OUT, 'web-loading.png') });
    await title();

    for (const [worn, unlocked] of AVATARS) {
      const bytes = saveFile(worn, unlocked);
      await page.evaluate((b64) => {
        const raw = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
        (window.FS || Module.FS).writeFile('/data/game.dat', raw);
        Module.skyglideSync();
      }, bytes);
      await page.waitForFunction(() => !window.skyglide.syncing(), null, { timeout: TIMEOUT_MS });
      await page.reload({ timeout: TIMEOUT_MS });
      await title();
      await page.screenshot({ path: join(OUT, `web-avatar-${worn}.png`) });
    }

    // A run with the steering aid until gems and a combo are on screen.
    await page.goto(`${base}&pilot`, { timeout: TIMEOUT_MS });
    await title();
    const box = await page.locator('#canvas').boundingBox();
    const p = await page.evaluate(() => [Module._sg_button(0, 0), Module._sg_button(0, 1),
      document.getElementById('canvas').width, document.getElementById('canvas').height]);
    await page.touchscreen.tap(box.x + p[0] * box.width / p[2], box.y + p[1] * box.height / p[3]);
    await page.waitForFunction(() => Module._sg_distance() >= 450, null, { timeout: TIMEOUT_MS, polling: 100 });
    await page.screenshot({ path: join(OUT, 'web-run-gems.png') });
    if (errors.length) throw new Error(`console errors: ${errors.join(' | ')}`);
    console.log(`web shots: ok, in ${OUT}`);
  } finally {
    await browser.close();
    server.close();
  }
}

main().catch((err) => fail(err.message));
