// What the page play tests share (beside site.mjs's server and browser): the browser and
// server for one test, a phone-sized touch page, the game's probe read by target name
// (src/app/probe.h: "state=1 ... start=270,610 ok=-1,-1 ..."), and touches like a player's.
import { chromium } from 'playwright-core';
import { launchChromium, serve, siteDir, watchErrors } from './site.mjs';

export const STATE = { Title: 0, Ingame: 1, GameOver: 2, GameContinueStandBy: 4, Shop: 5, Option: 6 };

// Chromium's note on a synthetic touch that starts while it still thinks the last drag
// scrolls; the page has touch-action: none, so nothing scrolls and the game got the touch.
export const touchNote = (text) => text.startsWith('Ignored attempt to cancel a touch');

export function failer(name) {
  return (message) => {
    console.error(`${name}: FAILED: ${message}`);
    process.exit(1);
  };
}

export function check(ok, message) {
  if (!ok) throw new Error(message);
}

// Runs in the page: the probe target called `name` as [x, y, canvas width, canvas height] in
// drawable pixels, or null while it is not shown or the game does not run yet. A name the
// probe does not know is an error, not a button that never shows.
export function pageTarget(name) {
  if (!window.skyglide || !window.skyglide.ready || !window.Module || !Module._sg_probe_line) return null;
  const line = Module.UTF8ToString(Module._sg_probe_line());
  const m = new RegExp(`(?:^| )${name}=(-?\\d+),(-?\\d+)(?= |$)`).exec(line);
  if (!m) throw new Error(`the probe has no target called ${name}`);
  if (Number(m[1]) < 0) return null;
  const c = document.getElementById('canvas');
  return [Number(m[1]), Number(m[2]), c.width, c.height];
}

// Runs in the page: the centre of the target `name` in page pixels, or null (see pageTarget).
export function pagePoint(name) {
  const t = pageTarget(name);
  if (!t) return null;
  const r = document.getElementById('canvas').getBoundingClientRect();
  return { x: r.left + t[0] * r.width / t[2], y: r.top + t[1] * r.height / t[3] };
}

// A page expression calling the page functions above (and pageTarget, which they use) with `args`.
const inPage = (fn, ...args) =>
  `(() => { const pageTarget = ${pageTarget}; const pagePoint = ${pagePoint}; ` +
  `return (${fn})(...${JSON.stringify(args)}); })()`;

// A page expression: true once the game is on its title with `button` shown.
export function titleShownJs(button = 'start') {
  return `window.skyglide && window.skyglide.ready && Module._sg_game_state() === 0 && ` +
    `(${pageTarget})(${JSON.stringify(button)}) !== null`;
}

// Until the game is on its title with `button` shown.
export function waitTitle(page, { button = 'start', timeout = 90_000, polling = 50 } = {}) {
  return page.waitForFunction(titleShownJs(button), null, { timeout, polling });
}

// Until `fn` (run in the page, may be async) gives a truthy value, which is returned.
// page.waitForFunction does not wait on an async predicate: the promise it returns is itself
// truthy, so it comes back after the first call, true or not.
export async function waitForAsync(page, fn, arg, { timeout = 90_000, polling = 200, what = 'a condition' } = {}) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await page.evaluate(fn, arg);
    if (value) return value;
    if (Date.now() > end) throw new Error(`${what} did not come within ${timeout / 1000} s`);
    await page.waitForTimeout(polling);
  }
}

// Until the page's game has run its first frames.
export function waitRunning(page, timeout = 90_000) {
  return page.waitForFunction(() => window.skyglide && window.skyglide.ready && window.skyglide.frames() >= 10,
    null, { timeout, polling: 200 });
}

// The site served (on `port`, else SG_PORT or a free one) and Chromium started for one test;
// `body` gets them with the page's base address, a list for console errors and one for the
// checks passed so far (a failure names them), and returns what the passing line says. Any
// throw, or a console error collected, fails the test; `after` runs either way.
export async function pageTest(name, { timeout = 90_000, site = null, args = [], port, after = () => {} } = {}, body) {
  const fail = failer(name);
  const done = [];
  try {
    const server = await serve(site || siteDir(fail), port === undefined ? {} : port);
    const browser = await launchChromium(chromium, fail, timeout, args);
    const errors = [];
    try {
      const base = `http://127.0.0.1:${server.address().port}/`;
      const said = await body({ browser, server, base, errors, done, fail });
      if (errors.length) throw new Error(`console errors: ${errors.join(' | ')}`);
      console.log(`${name}: ok${said ? `, ${said}` : ''}`);
    } finally {
      await browser.close();
      server.close();
    }
  } catch (err) {
    after();
    fail(done.length ? `${err.message} (passed so far: ${done.join(', ')})` : err.message);
  }
  after();
}

// A phone-sized touch page (390x844 at twice the density unless told), its console errors
// collected into `errors` (touch notes and `ignore`'s aside).
export async function phonePage(browser, server, errors, { width = 390, height = 844, ignore = () => false,
  ...more } = {}) {
  const context = await browser.newContext({ viewport: { width, height }, deviceScaleFactor: 2, hasTouch: true, ...more });
  const page = await context.newPage();
  watchErrors(page, server, errors, (text) => touchNote(text) || ignore(text));
  return { context, page };
}

// A player on `page`: reads the game by probe names and touches it. `tag` leads its error
// messages; `shots` is the screenshot path's start (`shot(name)` adds name and ".png").
export async function player(page, context, { tag = '', shots = '' } = {}) {
  const where = tag ? `${tag}: ` : '';
  const canvas = page.locator('#canvas');
  const cdp = await context.newCDPSession(page);
  // Each call into the page waits for the frame it is drawing, which under software GL on two
  // cores takes most of a fifth of a second: the waits below check in the page and come back
  // once, and a look reads state and targets in one call.
  // Until `fn(...args)` (run in the page) gives a truthy value, which is returned; `what` names
  // it in the error after `seconds`.
  const waitIn = async (what, seconds, fn, ...args) => {
    try {
      const handle = await page.waitForFunction(inPage(fn, ...args), null, { timeout: seconds * 1000, polling: 100 });
      return await handle.jsonValue();
    } catch (err) {
      if (err.name !== 'TimeoutError') throw err;
      throw new Error(`${where}${what} did not come (state ${await p.state()})`);
    }
  };
  // The game's state and whether each of `names` is shown, in one call.
  const look = (names) => page.evaluate(inPage((list) => {
    const shown = {};
    for (const n of list) shown[n] = pageTarget(n) !== null;
    return { state: Module._sg_game_state(), shown };
  }, names));
  const p = {
    canvas,
    box: () => canvas.boundingBox(),
    state: () => page.evaluate(() => Module._sg_game_state()),
    distance: () => page.evaluate(() => Module._sg_distance()),
    look,
    // A probe field's value ("unlock", "selected", ...), or null.
    probe: async (name) => {
      const line = await page.evaluate(() => Module.UTF8ToString(Module._sg_probe_line()));
      const m = line.match(new RegExp(`(?:^| )${name}=([^ ]+)`));
      return m ? m[1] : null;
    },
    // A target's centre in page pixels (the game reports drawable pixels), or null.
    at: (name) => page.evaluate(inPage((n) => pagePoint(n), name)),
    shown: async (name) => (await p.at(name)) !== null,
    // Until `pred` holds; `what` names it in the error.
    until: async (what, pred, seconds = 30) => {
      const end = Date.now() + seconds * 1000;
      while (Date.now() < end) {
        if (await pred()) return;
        await page.waitForTimeout(100);
      }
      throw new Error(`${where}${what} did not come (state ${await p.state()})`);
    },
    // Until the state is `want` (null: any) and `button` (if given) is shown.
    waitFor: async (want, button = null, seconds = 30) => {
      await waitIn(`state ${want}${button ? ` with ${button} shown` : ''}`, seconds, (w, b) =>
        window.skyglide && window.skyglide.ready && (w === null || Module._sg_game_state() === w) &&
        (!b || pageTarget(b) !== null), want, button);
    },
    waitGone: async (button, seconds = 30) => {
      try {
        await page.waitForFunction(inPage((b) => pageTarget(b) === null, button), null,
          { timeout: seconds * 1000, polling: 100 });
      } catch (err) {
        if (err.name !== 'TimeoutError') throw err;
        throw new Error(`${where}${button} still shown`);
      }
    },
    waitProbe: async (name, want, seconds = 15) => {
      try {
        await page.waitForFunction(inPage((n, w) => {
          const line = Module.UTF8ToString(Module._sg_probe_line());
          const m = line.match(new RegExp(`(?:^| )${n}=([^ ]+)`));
          return m !== null && m[1] === w;
        }, name, String(want)), null, { timeout: seconds * 1000, polling: 100 });
      } catch (err) {
        if (err.name !== 'TimeoutError') throw err;
        throw new Error(`${where}${name} did not become ${want} (it is ${await p.probe(name)})`);
      }
    },
    waitDistance: async (want, seconds = 40) => {
      // In the page: done, or the run over (its state and distance), else keep waiting.
      const r = await page.waitForFunction(inPage((w, ingame) => {
        const state = Module._sg_game_state(), at = Module._sg_distance();
        if (state !== ingame) return { state, at };
        return at >= w ? { at } : false;
      }, want, STATE.Ingame), null, { timeout: seconds * 1000, polling: 100 })
        .then((h) => h.jsonValue(), async (err) => {
          if (err.name !== 'TimeoutError') throw err;
          throw new Error(`${where}the run did not reach ${want} m (at ${await p.distance()} m)`);
        });
      if (r.state !== undefined) throw new Error(`${where}the run ended before ${want} m (at ${r.at} m, state ${r.state})`);
    },
    touch: (type, x, y) => cdp.send('Input.dispatchTouchEvent', {
      type, touchPoints: type === 'touchEnd' ? [] : [{ x, y, id: 1 }],
    }),
    tapAt: async (x, y) => {
      await p.touch('touchStart', x, y);
      await page.waitForTimeout(120);
      await p.touch('touchEnd', x, y);
    },
    // A touch on a target. It may come back a moment later (the pause button after a show
    // animation): waited for up to `wait` seconds.
    tap: async (name, { wait = 3, after = 0 } = {}) => {
      let at = await p.at(name);
      if (!at) {
        try {
          at = await (await page.waitForFunction(inPage((n) => pagePoint(n), name), null,
            { timeout: wait * 1000, polling: 100 })).jsonValue();
        } catch (err) {
          if (err.name !== 'TimeoutError') throw err;
          throw new Error(`${where}${name} is not shown (state ${await p.state()})`);
        }
      }
      await p.tapAt(at.x, at.y);
      if (after) await page.waitForTimeout(after);
    },
    // A finger down at `from` (default: centred on the canvas's middle, 65 % down) and `dx`
    // sideways in `steps`; it stays down. The point where it is.
    slide: async (dx, { steps = 8, y = 0.65, from = null, pause = 35 } = {}) => {
      const box = await canvas.boundingBox();
      const x0 = from === null ? box.x + box.width / 2 - dx / 2 : box.x + from, y0 = box.y + box.height * y;
      await p.touch('touchStart', x0, y0);
      for (let i = 1; i <= steps; i++) {
        await page.waitForTimeout(pause);
        await p.touch('touchMove', x0 + (dx * i) / steps, y0);
      }
      return [x0 + dx, y0];
    },
    // A short steer, then the finger goes up.
    drag: async (dx, how = {}) => {
      const [x, y] = await p.slide(dx, { steps: 12, ...how });
      await p.touch('touchEnd', x, y);
    },
    // To the side, the finger kept down until the avatar has fallen (and `button` shows). When
    // the pilot has fallen on its own meanwhile there is nothing to steer (a touch could press a
    // button of what came up).
    steerOff: async (dx, button = 'ok', seconds = 20, how = {}) => {
      if ((await p.state()) !== STATE.Ingame) return p.waitFor(STATE.GameOver, button, seconds);
      const [x, y] = await p.slide(dx, how);
      await p.waitFor(STATE.GameOver, button, seconds);
      await p.touch('touchEnd', x, y);
    },
    // From the result screen back to the title. A long run can pass a store-review milestone:
    // its question comes on the way and is declined. A tap a long frame swallowed is made again.
    toTitle: async (tap = {}) => {
      await p.tap('resulttitle', tap);
      // A time limit, not a count of looks: a look takes a frame, and frames are slow here.
      const end = Date.now() + 40_000;
      let retap = Date.now() + 2000;
      while (Date.now() < end) {
        const now = await look(['cancel', 'resulttitle']);
        if (now.state === STATE.Title) return;
        if (now.shown.cancel) {
          console.log(`${where}the store-review question came; declined`);
          await page.waitForTimeout(500);
          await p.tap('cancel', tap);
          await p.waitGone('cancel', 5);  // it closes with an animation
        } else if (Date.now() > retap && now.shown.resulttitle) {
          await p.tap('resulttitle', tap);
          retap = Date.now() + 2000;
        }
        await page.waitForTimeout(100);
      }
      throw new Error(`${where}the title did not come within 40 s of leaving the result`);
    },
    // From the title into a run. A tap a long frame swallowed, or one that came while the
    // title's buttons were still showing, is made again.
    startRun: async (tap = {}, seconds = 20) => {
      const end = Date.now() + seconds * 1000;
      let retap = 0;
      while (Date.now() < end) {
        const now = await look(['start']);
        if (now.state === STATE.Ingame || (retap && now.state !== STATE.Title)) return;
        if (Date.now() > retap && now.state === STATE.Title && now.shown.start) {
          if (retap) console.log(`${where}start pressed again (the run had not begun)`);
          await p.tap('start', tap);
          retap = Date.now() + 2500;
        }
        await page.waitForTimeout(100);
      }
      throw new Error(`${where}state ${STATE.Ingame} did not come within ${seconds} s of pressing start (state ${await p.state()})`);
    },
    // From a run's start to its continue offer: on to `want` m and steered off there (by `dx`).
    // The pilot can also fall on its own: from 100 m on that brings the offer too; before, the
    // result, and a new run from the title (at most `runs` runs).
    toOffer: async (want, dx, { seconds = 40, runs = 3, tap = {} } = {}) => {
      const offer = async () => {
        const { shown } = await look(['ok', 'cancel', 'resulttitle']);
        return shown.ok && shown.cancel && !shown.resulttitle;
      };
      for (let run = 1; run <= runs; run++) {
        if (run > 1) {
          await p.toTitle(tap);
          await p.waitFor(STATE.Title, 'start', 15);
          await page.waitForTimeout(1000);
          await p.startRun(tap);
        }
        // Until the run is over or at `want` m.
        await page.waitForFunction(inPage((w, ingame) => Module._sg_game_state() !== ingame || Module._sg_distance() >= w,
          want, STATE.Ingame), null, { timeout: seconds * 1000, polling: 100 }).catch(async (err) => {
          if (err.name !== 'TimeoutError') throw err;
          throw new Error(`${where}the run did not reach ${want} m (at ${await p.distance()} m)`);
        });
        if ((await p.state()) === STATE.Ingame) return p.steerOff(dx, 'ok', seconds);
        await p.until('the continue offer or the result', async () => {
          const { shown } = await look(['ok', 'cancel', 'resulttitle']);
          return (shown.ok && shown.cancel && !shown.resulttitle) || shown.resulttitle;
        }, 10);
        if (await offer()) return;
        console.log(`${where}the pilot fell before the continue distance in run ${run}; a new run`);
      }
      throw new Error(`${where}no run of ${runs} reached the continue offer`);
    },
    shot: (name) => page.screenshot({ path: `${shots}${name}.png` }),
  };
  return p;
}
