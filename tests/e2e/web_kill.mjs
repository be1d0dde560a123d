// A page killed in the middle of a save loads the old or the new record, never an empty or a
// torn one. Each try starts Chromium on one profile, lets the game load what the last try left,
// checks it, then saves a rising gem count in a loop (each save goes to IndexedDB) and kills
// the whole browser (SIGKILL) at a random moment.
//   node tests/e2e/web_kill.mjs
// KILL_SECONDS (default 120) bounds the test's time, KILL_TRIES (default 300) its tries; SITE,
// CHROMIUM and E2E_PORT as for the other page tests.
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { failer, waitTitle } from './play.mjs';
import { findChromium, serve, siteDir } from './site.mjs';

const SECONDS = Number(process.env.KILL_SECONDS || 120);
const TRIES = Number(process.env.KILL_TRIES || 300);

const fail = failer('web kill');

// Every process of this profile (the browser and its helpers), by id.
function profileProcesses(profile) {
  const pids = [];
  for (const pid of readdirSync('/proc')) {
    if (!/^\d+$/.test(pid)) continue;
    try {
      if (readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes(profile)) pids.push(Number(pid));
    } catch { /* gone already */ }
  }
  return pids;
}

async function main() {
  const server = await serve(siteDir(fail));
  const url = `http://127.0.0.1:${server.address().port}/?nosw`;
  const profile = mkdtempSync(join(tmpdir(), 'sg-kill-profile-'));
  const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-first-run',
    '--disable-background-networking', '--disable-component-update'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const counts = { tries: 0, old: 0, new: 0, bad: 0 };
  let committed = 0;  // the last count known to be in IndexedDB before the kill
  const end = Date.now() + SECONDS * 1000;
  try {
    while (counts.tries < TRIES && Date.now() < end) {
      const context = await chromium.launchPersistentContext(profile, {
        executablePath: findChromium(fail), args, viewport: { width: 390, height: 844 }, timeout: 60_000,
      });
      const page = context.pages()[0] || await context.newPage();
      await page.goto(url, { timeout: 60_000 });
      // The Play button shows once start-up has read the save.
      await waitTitle(page, { timeout: 60_000 });
      const loaded = await page.evaluate(() => Module._sg_test_saved_gems());
      if (counts.tries > 0) {
        if (loaded === committed) counts.old++;
        else if (loaded > committed) counts.new++;
        else {
          counts.bad++;
          console.error(`web kill: try ${counts.tries}: loaded ${loaded} gems, but ${committed} were saved`);
        }
      }
      committed = loaded;
      counts.tries++;

      // Save in a loop; each count is committed once its IndexedDB flush has finished.
      await page.evaluate((start) => {
        window.sgCommitted = start;
        let n = start;
        const step = () => {
          if (window.skyglide.syncing()) { setTimeout(step, 0); return; }
          window.sgCommitted = n;
          n++;
          Module._sg_test_save(n);
          setTimeout(step, 0);
        };
        step();
      }, loaded);
      const killAt = Date.now() + 150 + Math.random() * 600;
      while (Date.now() < killAt) committed = await page.evaluate(() => window.sgCommitted);
      committed = Math.max(committed, await page.evaluate(() => window.sgCommitted));
      for (const pid of profileProcesses(profile)) {
        try { process.kill(pid, 'SIGKILL'); } catch { /* gone already */ }
      }
      await context.close().catch(() => {});
    }
  } finally {
    for (const pid of profileProcesses(profile)) {
      try { process.kill(pid, 'SIGKILL'); } catch { /* gone already */ }
    }
    server.close();
    rmSync(profile, { recursive: true, force: true });
  }
  const line = `tries ${counts.tries}, old ${counts.old}, new ${counts.new}, bad ${counts.bad}`;
  if (counts.bad > 0 || counts.tries < 3) fail(line);
  console.log(`web kill: ok: ${line} (last count ${committed})`);
}

main();
