// Browser smoke test of the web build: the page loads in headless Chromium with WebGL2, the
// game runs 60 frames without a console error, draws something, and /data survives a reload.
//   node tests/e2e/web_smoke.mjs
// SITE: a folder to serve as is (default: tools/serve-web.sh --assemble, then build/web-site)
// CHROMIUM: the browser (default: chromium on PATH); SCREENSHOT: where the canvas goes
// (default build/e2e/web.png); QUERY: page arguments such as scene=Scenes/Showcase.
import { existsSync, mkdirSync, readFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { inflateSync } from 'node:zlib';
import { chromium } from 'playwright-core';
import { failer } from './play.mjs';
import { ROOT, findChromium, serve, siteDir } from './site.mjs';

const FRAMES = Number(process.env.FRAMES || 60);
const TIMEOUT_MS = 60_000;

const fail = failer('web smoke');

// Distinct colours of an 8-bit RGB or RGBA PNG, as Chromium writes screenshots.
function pngColourCount(buf) {
  if (buf.readUInt32BE(0) !== 0x89504e47) throw new Error('screenshot is not a PNG');
  let pos = 8;
  let width = 0, height = 0, bpp = 0;
  const idat = [];
  while (pos < buf.length) {
    const len = buf.readUInt32BE(pos);
    const kind = buf.toString('latin1', pos + 4, pos + 8);
    const body = buf.subarray(pos + 8, pos + 8 + len);
    if (kind === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      const depth = body[8], ctype = body[9], interlace = body[12];
      bpp = { 2: 3, 6: 4 }[ctype];
      if (depth !== 8 || !bpp || interlace) throw new Error(`unsupported PNG (depth ${depth}, type ${ctype})`);
    } else if (kind === 'IDAT') {
      idat.push(body);
    } else if (kind === 'IEND') {
      break;
    }
    pos += 12 + len;
  }
  const raw = inflateSync(Buffer.concat(idat));
  const stride = width * bpp;
  let prev = new Uint8Array(stride);
  const colours = new Set();
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = Uint8Array.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; i++) {
      const a = i >= bpp ? line[i - bpp] : 0, b = prev[i], c = i >= bpp ? prev[i - bpp] : 0;
      let pred = 0;
      if (filter === 1) pred = a;
      else if (filter === 2) pred = b;
      else if (filter === 3) pred = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        pred = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      } else if (filter !== 0) throw new Error(`bad PNG filter ${filter}`);
      line[i] = (line[i] + pred) & 0xff;
    }
    for (let i = 0; i < stride; i += bpp) {
      colours.add(((line[i] << 16) | (line[i + 1] << 8) | line[i + 2]) * 256 + (bpp === 4 ? line[i + 3] : 255));
    }
    prev = line;
  }
  return colours.size;
}

async function main() {
  const dir = siteDir(fail);
  for (const f of ['index.html', 'skyglide.js', 'skyglide.wasm', 'first.pack']) {
    if (!existsSync(join(dir, f))) fail(`${join(dir, f)} is missing`);
  }
  const screenshot = resolve(process.env.SCREENSHOT || join(ROOT, 'build', 'e2e', 'web.png'));
  mkdirSync(dirname(screenshot), { recursive: true });

  const server = await serve(dir);
  const url = `http://127.0.0.1:${server.address().port}/`;
  // QUERY (e.g. "scene=Scenes/Showcase") becomes the game's command line.
  const pageUrl = process.env.QUERY ? `${url}?${process.env.QUERY}` : url;
  const args = [
    '--use-angle=swiftshader',
    '--enable-unsafe-swiftshader',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--disable-quic',
    '--no-first-run',
  ];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await chromium.launch({ executablePath: findChromium(fail), args, timeout: TIMEOUT_MS });

  // Any of these ends the test at once, with the page's own words.
  const problems = [];
  let reportProblem;
  const problem = new Promise((_, reject) => { reportProblem = reject; });
  problem.catch(() => {});
  const flag = (what) => { problems.push(what); reportProblem(new Error(what)); };

  try {
    const context = await browser.newContext({ viewport: { width: 540, height: 960 }, deviceScaleFactor: 1 });
    const page = await context.newPage();
    // The game's own files must all arrive. Other hosts are unreachable here by design (the
    // connectivity check must cope with that), and a reload cancels requests in flight.
    const ours = (u) => u.startsWith(url);
    page.on('console', (msg) => {
      console.log(`[page ${msg.type()}] ${msg.text()}`);
      const elsewhere = msg.text().startsWith('Failed to load resource') && !ours(msg.location().url || url);
      if (msg.type() === 'error' && !elsewhere) flag(`console error: ${msg.text()}`);
    });
    page.on('pageerror', (err) => flag(`page error: ${err.message}`));
    page.on('requestfailed', (req) => {
      const why = req.failure()?.errorText || '';
      if (ours(req.url()) && !why.includes('ERR_ABORTED')) flag(`request failed: ${req.url()} (${why})`);
    });
    page.on('response', (res) => {
      if (ours(res.url()) && res.status() >= 400) flag(`HTTP ${res.status()} for ${res.url()}`);
    });

    const race = (p) => Promise.race([p, problem]);
    const waitRunning = (frames) => race(page.waitForFunction(
      (n) => window.skyglide && window.skyglide.ready && window.skyglide.frames() >= n,
      frames, { timeout: TIMEOUT_MS, polling: 200 }));

    await race(page.goto(pageUrl, { timeout: TIMEOUT_MS }));
    const webgl2 = await page.evaluate(() => document.createElement('canvas').getContext('webgl2') !== null);
    if (!webgl2) throw new Error('this Chromium offers no WebGL2');
    await waitRunning(FRAMES);
    // The picture is of what the loading screen hands over to, not of the loading screen.
    await race(page.waitForFunction(() => !Module._sg_screen_covered || !Module._sg_screen_covered(), null,
      { timeout: TIMEOUT_MS, polling: 100 })).catch((e) => { throw new Error(`the loading screen stayed up: ${e.message}`); });
    // Fonts other than Latin download with their language; the screenshot waits for them and
    // for a few frames more, in which the labels re-shape with real glyphs.
    await race(page.waitForFunction(() => window.skyglide.fontsPending() === 0, null,
      { timeout: TIMEOUT_MS, polling: 100 }));
    await waitRunning((await page.evaluate(() => window.skyglide.frames())) + 10);
    const frames = await page.evaluate(() => window.skyglide.frames());

    const layout = await page.evaluate(() => {
      const r = document.getElementById('canvas').getBoundingClientRect();
      return { w: r.width, h: r.height, status: document.getElementById('status').textContent,
               statusShown: !document.getElementById('status').classList.contains('hidden') };
    });
    if (layout.statusShown) throw new Error(`status still shown: "${layout.status}"`);
    if (!(layout.w > 0 && layout.h > layout.w)) throw new Error(`canvas is not portrait: ${layout.w}x${layout.h}`);

    await page.locator('#canvas').screenshot({ path: screenshot });
    const colours = pngColourCount(readFileSync(screenshot));
    if (colours < 2) throw new Error(`canvas is blank (one colour), see ${screenshot}`);

    // The save must outlive the page: written, synced, then read back after a reload.
    const token = `smoke-${Date.now()}`;
    await page.evaluate((t) => { (window.FS || Module.FS).writeFile('/data/.web-smoke', t); Module.skyglideSync(); }, token);
    await race(page.waitForFunction(() => !window.skyglide.syncing(), null, { timeout: TIMEOUT_MS }));
    await race(page.reload({ timeout: TIMEOUT_MS }));
    await waitRunning(1);
    const kept = await page.evaluate(() => {
      const fs = window.FS || Module.FS;
      const text = fs.analyzePath('/data/.web-smoke').exists ? fs.readFile('/data/.web-smoke', { encoding: 'utf8' }) : null;
      if (text !== null) { fs.unlink('/data/.web-smoke'); Module.skyglideSync(); }
      return text;
    });
    if (kept !== token) throw new Error(`/data lost its file over a reload (read ${JSON.stringify(kept)})`);
    await race(page.waitForFunction(() => !window.skyglide.syncing(), null, { timeout: TIMEOUT_MS }));

    // CONTEXT_LOSS=1: the GPU context goes away and comes back; the game must draw again.
    let contextNote = '';
    if (process.env.CONTEXT_LOSS === '1') {
      await waitRunning(30);
      await page.evaluate(() => {
        window.__loseContext = document.getElementById('canvas').getContext('webgl2').getExtension('WEBGL_lose_context');
        window.__loseContext.loseContext();
      });
      await page.waitForTimeout(300);
      const before = await page.evaluate(() => window.skyglide.frames());
      await page.evaluate(() => window.__loseContext.restoreContext());
      await waitRunning(before + 60);
      const after = screenshot.replace(/\.png$/, '-restored.png');
      await page.locator('#canvas').screenshot({ path: after });
      const restoredColours = pngColourCount(readFileSync(after));
      if (restoredColours < 2) throw new Error(`canvas is blank after the context came back, see ${after}`);
      const statusShown = await page.evaluate(() => !document.getElementById('status').classList.contains('hidden'));
      if (statusShown) throw new Error('the lost-context message stayed after the context came back');
      contextNote = `, drew again after a lost context (${restoredColours} colours)`;
    }

    if (problems.length) throw new Error(problems[0]);
    console.log(`web smoke: ok, ${frames} frames, webgl2, ${colours} colours, /data kept over a reload${contextNote}, ${screenshot}`);
  } finally {
    await browser.close();
    server.close();
  }
}

main().catch((err) => fail(err.message));
