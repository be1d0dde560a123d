// The web page against the online game service: the page signs in to the server
// named by ?service=, plays a run with touches (the pilot steering between them),
// posts the run's distance, and opens the leaderboard, which must list the rows of
// the other devices already on the server too. Screenshots go to OUT.
//   SERVICE=http://127.0.0.1:8167 PAGE_PORT=8162 node tests/e2e/web_online.mjs
// The server must answer CORS for http://127.0.0.1:PAGE_PORT (--origin).
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { STATE, pageTest, phonePage, player, waitRunning } from './play.mjs';

const TIMEOUT_MS = 90_000;
const OUT = process.env.OUT || join(process.cwd(), 'build', 'e2e');
const SERVICE = process.env.SERVICE || 'http://127.0.0.1:8167';
const PAGE_PORT = Number(process.env.PAGE_PORT || 8162);
const MIN_ROWS = Number(process.env.MIN_ROWS || 3);

// The board as the server has it, read with a throwaway account of the test's own.
async function serverBoard() {
  const created = await (await fetch(`${SERVICE}/v1/players`, { method: 'POST', body: '{}' })).json();
  const res = await fetch(`${SERVICE}/v1/leaderboard/top?n=20`, { headers: { Authorization: `Bearer ${created.token}` } });
  return (await res.json()).rows;
}

// The page keeps to PAGE_PORT: the server lets only that origin in.
await pageTest('web online', { timeout: TIMEOUT_MS, port: PAGE_PORT }, async ({ browser, server, base, errors }) => {
  mkdirSync(OUT, { recursive: true });
  const before = await serverBoard();
  const { context, page } = await phonePage(browser, server, errors);
  try {
    await page.goto(`${base}?nosw&pilot&service=${encodeURIComponent(SERVICE)}`, { timeout: TIMEOUT_MS });
    await waitRunning(page, TIMEOUT_MS);
    const p = await player(page, context, { shots: join(OUT, 'web-online-') });

    // Start-up signs in to the server by itself.
    await p.waitFor(STATE.Title, 'start', 60);
    await page.waitForTimeout(2500);
    await p.shot('title');

    // One run: the pilot glides, a touch takes her off the track, no continue.
    await p.startRun();
    // The pilot may fall by itself on a loaded machine: any finished run will do.
    try {
      await p.waitDistance(150, 60);
    } catch (err) {
      if ((await p.state()) === STATE.Ingame) throw err;
    }
    const distance = await p.distance();
    if ((await p.state()) === STATE.Ingame) await p.steerOff((await p.box()).width);
    await p.waitFor(STATE.GameOver, 'cancel', 20);
    await page.waitForTimeout(800);
    await p.tap('cancel');
    // The result screen, and back to the title from it.
    await p.waitFor(STATE.GameOver, 'resulttitle', 20);
    await page.waitForTimeout(1500);
    await p.shot('result');
    await p.toTitle();
    await p.waitFor(STATE.Title, 'start', 20);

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
    await p.waitFor(STATE.Title, 'leaderboard', 10);
    await p.tap('leaderboard');
    try {
      await p.waitFor(null, 'sheetclose', 15);
    } catch {
      // A banner may have taken the first press: press once more.
      await p.tap('leaderboard');
      await p.waitFor(null, 'sheetclose', 15);
    }
    await page.waitForTimeout(2500);
    await p.shot('leaderboard');
    await p.tap('sheetclose');
    await page.waitForTimeout(800);
    return `board ${after.map((r) => `${r.rank}.${r.name}=${r.distance}`).join(' ')}; screenshots in ${OUT}`;
  } catch (err) {
    // What the page showed when it went wrong, to be looked at.
    await page.screenshot({ path: join(OUT, 'web-online-failure.png') }).catch(() => {});
    throw err;
  }
});
