// The game service in the web page, played with touches on a phone-sized screen: sign
// out and in again from the title's button, the achievement list and the leaderboard
// opened and closed (their button and the back key), a cloud save from the options' button;
// then a reload, after which the account and the saved game are still there (IndexedDB).
// Screenshots per language (default en and ko) go to OUT (default build/e2e).
//   node tests/e2e/web_service.mjs [lang...]
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { STATE, check, pageTest, phonePage, player, waitTitle } from './play.mjs';
import { ROOT } from './site.mjs';

const TIMEOUT_MS = 90_000;
const OUT = process.env.OUT || join(ROOT, 'build', 'e2e');
const LANGS = process.argv.slice(2).length ? process.argv.slice(2) : ['en', 'ko'];

await pageTest('web service', { timeout: TIMEOUT_MS }, async ({ browser, server, base: root, errors }) => {
  mkdirSync(OUT, { recursive: true });
  for (const lang of LANGS) {
    const { context, page } = await phonePage(browser, server, errors);
    const base = `${root}?nosw&lang=${lang}`;
    const p = await player(page, context, { shots: join(OUT, `web-service-${lang}-`) });
    // Each button is waited for as long as a page may take.
    const tap = (b) => p.tap(b, { wait: TIMEOUT_MS / 1000 });
    const waitShown = (b) => p.waitFor(null, b, TIMEOUT_MS / 1000);
    const waitGone = (b) => p.waitGone(b, TIMEOUT_MS / 1000);
    const readFile = (path) => page.evaluate((f) => {
      try { return new TextDecoder().decode((window.FS || Module.FS).readFile(f)); } catch (e) { return ''; }
    }, path);
    const title = async () => {
      await waitTitle(page, { button: 'login', timeout: TIMEOUT_MS });
      await page.waitForTimeout(3600);  // the sign-in banner comes and goes
    };

    await page.goto(base, { timeout: TIMEOUT_MS });
    await title();
    const first = await readFile('/data/game_service/cloud/account.json');
    check(first.includes('playerId'), `no account after the automatic sign-in (${lang})`);
    // A player who has played before: a best distance on the board and two achievements,
    // written into the page's data folder for its account, then a reload.
    const seed = mkdtempSync(join(tmpdir(), 'sg-seed-'));
    mkdirSync(join(seed, 'game_service', 'cloud'), { recursive: true });
    writeFileSync(join(seed, 'game_service', 'cloud', 'account.json'), first);
    const r = spawnSync('python3', [join(ROOT, 'tools', 'seed_game_service.py'), seed, 'best=1240'], { stdio: 'ignore' });
    check(r.status === 0, 'tools/seed_game_service.py failed');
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
    check(JSON.parse(account).playerId === JSON.parse(first).playerId, `the seeded account lost its id (${lang})`);
    await p.shot('title');

    await tap('login');  // sign out
    await page.waitForTimeout(600);
    await p.shot('signed-out');
    await tap('login');  // and in again
    await page.waitForTimeout(900);
    await p.shot('welcome');

    await tap('achievements');
    await waitShown('sheetclose');
    await page.waitForTimeout(500);
    await p.shot('achievements');
    await tap('sheetclose');
    await waitGone('sheetclose');
    await page.waitForTimeout(400);

    await tap('leaderboard');
    await waitShown('sheetclose');
    await page.waitForTimeout(500);
    await p.shot('leaderboard');
    await page.evaluate(() => Module._sg_back_pressed());  // the phone's back key
    await waitGone('sheetclose');
    await page.waitForTimeout(400);

    // The cloud save from the options' button.
    await tap('option');
    await p.waitFor(STATE.Option, 'optcloudsave', TIMEOUT_MS / 1000);
    await page.waitForTimeout(800);
    await tap('optcloudsave');
    await waitShown('cloudconfirm');
    await page.waitForTimeout(400);
    await p.shot('cloud-save');
    await tap('cloudconfirm');
    await waitShown('ok');
    await tap('ok');
    await waitGone('ok');
    await page.waitForFunction(() => !window.skyglide.syncing(), null, { timeout: TIMEOUT_MS });
    await page.waitForTimeout(800);

    // The account and the saved game live in IndexedDB: a reload finds them.
    const save = await readFile('/data/game_service/cloud/saves/game.dat.json');
    check(save.includes('"filename": "game.dat"'), `the cloud save was not written (${lang})`);
    await page.reload({ timeout: TIMEOUT_MS });
    await title();
    check((await readFile('/data/game_service/cloud/account.json')) === account, `the account changed on reload (${lang})`);
    check((await readFile('/data/game_service/cloud/saves/game.dat.json')) === save, `the saved game was lost (${lang})`);
    check(await p.shown('login'), 'the title lost its sign-in button');
    await context.close();
  }
  return `screenshots in ${OUT}`;
});
