// Screenshots of the web page to look at (not a pass/fail test beyond the page running): the
// start-up bar, the title with three different avatars (one not yet unlocked, so shown as a
// silhouette) and a run with gems and a combo. Files go to OUT (default build/e2e).
//   node tests/e2e/web_shots.mjs
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pageTest, phonePage, player, waitTitle } from './play.mjs';
import { ROOT } from './site.mjs';

const TIMEOUT_MS = 90_000;
const OUT = process.env.OUT || join(ROOT, 'build', 'e2e');
// Worn avatar and highest unlocked avatar of each title shot.
const AVATARS = [[12, 56], [45, 56], [30, 20]];


function saveFile(worn, unlocked) {
  const dir = mkdtempSync(join(tmpdir(), 'sg-save-'));
  const r = spawnSync('python3', [join(ROOT, 'tools', 'make_save.py'), dir, `currentAvatarTID=${worn}`,
    `currentAvatarUnlockTID=${unlocked}`], { stdio: 'inherit' });
  if (r.status !== 0) throw new Error('tools/make_save.py failed');
  return readFileSync(join(dir, 'game.dat')).toString('base64');
}

await pageTest('web shots', { timeout: TIMEOUT_MS }, async ({ browser, server, base: root, errors }) => {
  mkdirSync(OUT, { recursive: true });
  const base = `${root}?nosw`;
  const { context, page } = await phonePage(browser, server, errors);
  const title = async () => {
    await waitTitle(page, { timeout: TIMEOUT_MS });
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
  await (await player(page, context)).tap('start');
  await page.waitForFunction(() => Module._sg_distance() >= 450, null, { timeout: TIMEOUT_MS, polling: 100 });
  await page.screenshot({ path: join(OUT, 'web-run-gems.png') });
  return `in ${OUT}`;
});
