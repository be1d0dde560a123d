// The page in a second engine: Debian's Firefox ESR under Xvfb (Mesa), opened with ?autoplay
// (the game presses Play itself) and ?report, so the page tells this test's server its state.
// Passes once a run has started and gone some way. Skipped when firefox-esr is not installed.
//   node tests/e2e/web_firefox.mjs     (SITE and E2E_PORT as for the page tests; DISPLAY: an X
//   server to use, else xvfb-run picks a free one)
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { failer } from './play.mjs';
import { serve, siteDir } from './site.mjs';

const TIMEOUT_MS = 150_000;
const FIREFOX = process.env.FIREFOX || '/usr/bin/firefox-esr';

const fail = failer('web firefox');
if (!existsSync(FIREFOX)) {
  console.log(`web firefox: skipped (${FIREFOX} is not installed)`);
  process.exit(0);
}

// A fresh profile that talks to nobody but the test's server: no updates, telemetry, safe
// browsing or first-run pages, and every other host sent to a dead proxy.
const profile = mkdtempSync(join(tmpdir(), 'sg-firefox-'));
const prefs = {
  'browser.shell.checkDefaultBrowser': false, 'browser.startup.homepage_override.mstone': 'ignore',
  'browser.aboutwelcome.enabled': false, 'startup.homepage_welcome_url': '', 'browser.startup.page': 0,
  'datareporting.policy.dataSubmissionEnabled': false, 'datareporting.healthreport.uploadEnabled': false,
  'toolkit.telemetry.enabled': false, 'toolkit.telemetry.reportingpolicy.firstRun': false,
  'app.update.enabled': false, 'app.update.auto': false, 'extensions.update.enabled': false,
  'browser.safebrowsing.malware.enabled': false, 'browser.safebrowsing.phishing.enabled': false,
  'browser.safebrowsing.downloads.enabled': false, 'network.captive-portal-service.enabled': false,
  'network.connectivity-service.enabled': false, 'network.dns.disablePrefetch': true,
  'network.prefetch-next': false, 'network.trr.mode': 5, 'media.gmp-manager.updateEnabled': false,
  'browser.newtabpage.enabled': false, 'extensions.getAddons.cache.enabled': false,
  'network.proxy.type': 1, 'network.proxy.http': '127.0.0.1', 'network.proxy.http_port': 9,
  'network.proxy.ssl': '127.0.0.1', 'network.proxy.ssl_port': 9, 'network.proxy.allow_hijacking_localhost': false,
  'network.proxy.no_proxies_on': '127.0.0.1', 'webgl.force-enabled': true, 'media.autoplay.default': 0,
};
writeFileSync(join(profile, 'user.js'),
  Object.entries(prefs).map(([k, v]) => `user_pref(${JSON.stringify(k)}, ${JSON.stringify(v)});`).join('\n') + '\n');

const reports = [];
const server = await serve(siteDir(fail), {
  hook(req, res) {
    const u = new URL(req.url, 'http://x');
    if (u.pathname !== '/report/firefox') return false;
    reports.push({ state: Number(u.searchParams.get('state')), frames: Number(u.searchParams.get('frames')),
      distance: Number(u.searchParams.get('distance')), audio: u.searchParams.get('audio') });
    res.writeHead(204).end();
    return true;
  },
});
const url = `http://127.0.0.1:${server.address().port}/?nosw&autoplay&report=/report/firefox`;
const env = { ...process.env, MOZ_CRASHREPORTER_DISABLE: '1', LIBGL_ALWAYS_SOFTWARE: '1' };
const args = ['--no-remote', '--new-instance', '--profile', profile, url];
const useXvfb = !process.env.DISPLAY && spawnSync('which', ['xvfb-run']).status === 0;
const child = useXvfb
  ? spawn('xvfb-run', [...(process.env.SG_DISPLAY_FROM ? ['-n', process.env.SG_DISPLAY_FROM.replace(':', '')] : []), '-a', '-s', '-screen 0 540x960x24', FIREFOX, ...args], { env, stdio: 'ignore', detached: true })
  : spawn(FIREFOX, args, { env, stdio: 'ignore', detached: true });

let ok = false;
const end = Date.now() + TIMEOUT_MS;
while (Date.now() < end) {
  await new Promise((r) => setTimeout(r, 500));
  if (reports.some((r) => r.state === 1 && r.distance > 50)) { ok = true; break; }
  if (child.exitCode !== null) break;
}
try { process.kill(-child.pid, 'SIGKILL'); } catch { /* gone already */ }
server.close();
rmSync(profile, { recursive: true, force: true });
const last = reports[reports.length - 1];
if (!ok) fail(`no run started (${reports.length} reports, last ${JSON.stringify(last || null)})`);
const frames = Math.max(...reports.map((r) => r.frames));
console.log(`web firefox: ok, a run started and reached ${last.distance} m (${frames} frames, ${reports.length} reports; ` +
  `audio ${last.audio || 'none'} as output-state-frames played)`);
process.exit(0);
