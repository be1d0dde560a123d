// What the browser tests share: the site to serve, the browser to drive, a
// static server for loopback with the right types.
import { spawnSync } from 'node:child_process';
import { appendFileSync, createReadStream, existsSync, readFileSync, statSync } from 'node:fs';
import { brotliCompressSync, constants as zlibConstants } from 'node:zlib';
import { createServer } from 'node:http';
import { delimiter, dirname, extname, join, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

export const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');

const MIME = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.pack': 'application/octet-stream',
  '.webmanifest': 'application/manifest+json',
  '.json': 'application/json',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.css': 'text/css; charset=utf-8',
};

// SITE, or the site assembled now so a test never runs against a copy older than the build.
export function siteDir(fail) {
  if (process.env.SITE) return resolve(process.env.SITE);
  const r = spawnSync('bash', [join(ROOT, 'tools', 'serve-web.sh'), '--assemble'], { stdio: 'inherit' });
  if (r.status !== 0) fail('could not assemble the site (tools/serve-web.sh --assemble)');
  return join(ROOT, 'build', 'web-site');
}

export function findChromium(fail) {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(delimiter)) {
    for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
      const p = join(dir, name);
      if (existsSync(p)) return p;
    }
  }
  fail('no chromium on PATH; install it or set CHROMIUM');
}

// Files as a web server with Brotli would send them (compressed once, kept in memory).
const brotliCache = new Map();
function brotliOf(file) {
  const mtime = statSync(file).mtimeMs;
  const hit = brotliCache.get(file);
  if (hit && hit.mtime === mtime) return hit.body;
  const body = brotliCompressSync(readFileSync(file), {
    params: { [zlibConstants.BROTLI_PARAM_QUALITY]: 11, [zlibConstants.BROTLI_PARAM_SIZE_HINT]: statSync(file).size },
  });
  brotliCache.set(file, { mtime, body });
  return body;
}
const COMPRESSIBLE = new Set(['.html', '.js', '.mjs', '.wasm', '.pack', '.webmanifest', '.json', '.ttf', '.otf', '.css', '.svg', '.csv']);

// { brotli: true }: answers Accept-Encoding: br with compressed files, as the page is served
// to players. { hook }: called first with each request; true when it answered it. A number in
// place of the options is the port. Port 0 picks a free one; SG_PORT (or E2E_PORT) names one
// (for machines where tests keep to a range).
export function serve(dir, opts = {}) {
  const { brotli = false, hook = null, port = Number(process.env.SG_PORT || process.env.E2E_PORT || 0) } =
    typeof opts === 'number' ? { port: opts } : opts;
  const server = createServer((req, res) => {
    if (hook && hook(req, res)) return;
    const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    let file = resolve(dir, '.' + path);
    if (file !== dir && !file.startsWith(dir + sep)) {
      res.writeHead(403).end();
      return;
    }
    if (existsSync(file) && statSync(file).isDirectory()) file = join(file, 'index.html');
    if (!existsSync(file)) {
      res.writeHead(404).end();
      return;
    }
    const type = MIME[extname(file)] || 'application/octet-stream';
    if (brotli && COMPRESSIBLE.has(extname(file)) && /\bbr\b/.test(req.headers['accept-encoding'] || '')) {
      const body = brotliOf(file);
      res.writeHead(200, { 'Content-Type': type, 'Content-Encoding': 'br', 'Content-Length': body.length,
        'Cache-Control': 'no-cache', Vary: 'Accept-Encoding' });
      res.end(body);
      return;
    }
    res.writeHead(200, {
      'Content-Type': type,
      'Content-Length': statSync(file).size,
      'Cache-Control': 'no-cache',
    });
    createReadStream(file).pipe(res);
  });
  return new Promise((ok) => server.listen(port, '127.0.0.1', () => ok(server)));
}

// Headless Chromium with software WebGL2, as every page test runs it.
export async function launchChromium(chromium, fail, timeout, extraArgs = []) {
  const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', ...extraArgs];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return chromium.launch({ executablePath: findChromium(fail), args, timeout });
}

// Collects the page's own console errors and uncaught exceptions into `errors`; `ignore`
// tells which messages are the browser's notes rather than the page's faults.
export function watchErrors(page, server, errors, ignore = () => false) {
  const origin = `http://127.0.0.1:${server.address().port}/`;
  page.on('console', (msg) => {
    // PAGE_LOG=file keeps the page's whole console, for a failure that needs the game's log.
    if (process.env.PAGE_LOG) appendFileSync(process.env.PAGE_LOG, `${msg.type()}: ${msg.text()}\n`);
    const own = (msg.location().url || '').startsWith(origin);
    if (msg.type() === 'error' && !ignore(msg.text()) && (own || !msg.text().startsWith('Failed to load resource'))) {
      errors.push(msg.text());
    }
  });
  page.on('pageerror', (err) => errors.push(err.message));
}
