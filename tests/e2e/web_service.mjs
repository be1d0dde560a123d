// The game service in the web page, played with touches on a phone-sized screen: sign
// out and in again from the title's button, the achievement list and the leaderboard
// opened and closed (their button and the back key), a cloud save; then a reload, after
// which the account and the saved game are still there (IndexedDB). Screenshots per
// language (default en and ko) go to OUT (default build/e2e).
//   node tests/e2e/web_service.mjs [lang...]
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { ROOT, launchChromium, serve, siteDir, watchErrors } from './site.mjs';

const TIMEOUT_MS = 90_000;
const OUT = process.env.OUT || join(ROOT, 'build', 'e2e');
const LANGS = process.argv.slice(2).length ? process.argv.slice(2) : ['en', 'ko'];
// The probe's button numbers (src/app/probe.h).
const B = { start: 0, ok: 1, login: 19, achievements: 20, leaderboard: 21, cloudSave: 22, close: 24, confirm: 25 };

function fail(message) {
  console.error(`web service: FAILED: ${message}`);
  process.exit(1);
}

async function main() {
  mkdirSync(OUT, { recursive: true });
  const server = await serve(siteDir(fail));
  const browser = await launchChromium(chromium, fail, TIMEOUT_MS);
  const errors = [];
  try {
    for (const lang of LANGS) {
      const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, hasTouch: true });
      const page = await context.newPage();
      watchErrors(page, server, errors, (text) => text.startsWith('Ignored attempt to cancel a touch'));
      const base = `http://127.0.0.1:${server.address().port}/?nosw&lang=${lang}`;
      const shown = (b) => page.evaluate((n) => Module._sg_button(n, 0) >= 0, b);
      const waitShown = (b, want = true) => page.waitForFunction(([n, w]) => (Module._sg_button(n, 0) >= 0) === w,
        [b, want], { timeout: TIMEOUT_MS, polling: 50 });
      const tap = async (b) => {
        await waitShown(b);
        const box = await page.locator('#canvas').boundingBox();
        const p = await page.evaluate((n) => [Module._sg_button(n, 0), Module._sg_button(n, 1),
          document.getElementById('canvas').width, document.getElementById('canvas').height], b);
        await page.touchscreen.tap(box.x + p[0] * box.width / p[2], box.y + p[1] * box.height / p[3]);
      };
      const readFile = (path) => page.evaluate((p) => {
        try { return new TextDecoder().decode((window.FS || Module.FS).readFile(p)); } catch (e) { return ''; }
      }, path);
      const title = async () => {
        await page.waitForFunction(() => window.skyglide && window.skyglide.ready && Module._sg_game_state() === 0 &&
          Module._sg_button(19, 0) >= 0, null, { timeout: TIMEOUT_MS, polling: 50 });
        await page.waitForTimeout(3600);  // the sign-in banner comes and goes
      };

      await page.goto(base, { timeout: TIMEOUT_MS });
      await title();
      const first = await readFile('/data/game_service/cloud/account.json');
      if (!first.includes('playerId')) fail(`no account after the automatic sign-in (${lang})`);
      // A player who has played before: a best distance on the board and two achievements,
      // written into the page's data folder for its account, then a reload.
      const seed = mkdtempSync(join(tmpdir(), 'sg-seed-'));
      mkdirSync(join(seed, 'game_service', 'cloud'), { recursive: true });
      writeFileSync(join(seed, 'game_service', 'cloud', 'account.json'), first);
      const r = spawnSync('python3', [join(ROOT, 'tools', 'seed_game_service.py'), seed, 'best=1240'], { stdio: 'ignore' });
      if (r.status !== 0) fail('tools/seed_game_service.py failed');
      const files = {};
      for (const f of ['account.json', 'achievements.json', 'leaderboard.json'])
        files[f] = readFileSync(join(seed, 'game_service', 'cloud', f), 'utf8');
      await page.evaluate((all) => {
        for (const [name, text] of Object.entries(all))
          (window.FS || Module.FS).writeFile('/data/game_service/cloud/' + name, text);
        Module.skyglideSync();
      }, files);
      await page.waitForFunction(() => !window.skyglide.syncing(), null, { timeout: TIMEOUT_MS });
      await page.reload({ timeout: TIMEOUT_MS });
      await title();
      const account = await readFile('/data/game_service/cloud/account.json');
      if (JSON.parse(account).playerId !== JSON.parse(first).playerId) fail(`the seeded account lost its id (${lang})`);
      await page.screenshot({ path: join(OUT, `web-service-${lang}-title.png`) });

      await tap(B.login);  // sign out
      await page.waitForTimeout(600);
      await page.screenshot({ path: join(OUT, `web-service-${lang}-signed-out.png`) });
      await tap(B.login);  // and in again
      await page.waitForTimeout(900);
      await page.screenshot({ path: join(OUT, `web-service-${lang}-welcome.png`) });

      await tap(B.achievements);
      await waitShown(B.close);
      await page.waitForTimeout(500);
      await page.screenshot({ path: join(OUT, `web-service-${lang}-achievements.png`) });
      await tap(B.close);
      await waitShown(B.close, false);
      await page.waitForTimeout(400);

      await tap(B.leaderboard);
      await waitShown(B.close);
      await page.waitForTimeout(500);
      await page.screenshot({ path: join(OUT, `web-service-${lang}-leaderboard.png`) });
      await page.evaluate(() => Module._sg_back_pressed());  // the phone's back key
      await waitShown(B.close, false);
      await page.waitForTimeout(400);

      await tap(B.cloudSave);
      await waitShown(B.confirm);
      await page.waitForTimeout(400);
      await page.screenshot({ path: join(OUT, `web-service-${lang}-cloud-save.png`) });
      await tap(B.confirm);
      await waitShown(B.ok);
      await tap(B.ok);
      await waitShown(B.ok, false);
      await page.waitForFunction(() => !window.skyglide.syncing(), null, { timeout: TIMEOUT_MS });
      await page.waitForTimeout(800);

      // The account and the saved game live in IndexedDB: a reload finds them.
      const save = await readFile('/data/game_service/cloud/saves/game.dat.json');
      if (!save.includes('"filename": "game.dat"')) fail(`the cloud save was not written (${lang})`);
      await page.reload({ timeout: TIMEOUT_MS });
      await title();
      if ((await readFile('/data/game_service/cloud/account.json')) !== account) fail(`the account changed on reload (${lang})`);
      if ((await readFile('/data/game_service/cloud/saves/game.dat.json')) !== save) fail(`the saved game was lost (${lang})`);
      if (!(await shown(B.login))) fail('the title lost its sign-in button');
      await context.close();
    }
    if (errors.length) throw new Error(`console errors: ${errors.join(' | ')}`);
    console.log(`web service: ok, screenshots in ${OUT}`);
  } finally {
    await browser.close();
    server.close();
  }
}

main().catch((e) => fail(e.stack || String(e)));
