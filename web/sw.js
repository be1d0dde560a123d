// Offline copy of the game, stored first. A visit is served from the copy at once; the browser
// checks this file beside it, and a new build (a new VERSION, stamped by tools/serve-web.sh)
// installs its own copy and takes over for the next load. Every file of a build is asked for
// with ?v=VERSION, so one build's page never gets another build's script, wasm or content.
'use strict';

const VERSION = '__SKYGLIDE_VERSION__';
const CACHE = 'skyglide-' + VERSION;
const V = '?v=' + VERSION;
const APP_FILES = [
  './',
  'index.html',
  'manifest.webmanifest',
  'icon-192.png',
  'icon-512.png',
  'boot.js' + V,
  'skyglide.js' + V,
  'skyglide.wasm' + V,
  'first.pack' + V,
  'stream.pack' + V,
  'fonts/NotoSans-Regular.ttf' + V,
];
// The other languages' fonts (fonts/), the music (late/) and the showcase's package are
// fetched when the game needs them; those answers are kept too, so a language played once
// also works offline.

self.addEventListener('install', (event) => {
  // One file that fails to arrive must not stop the others from being kept.
  event.waitUntil(
    caches.open(CACHE)
      .then((cache) => Promise.all(APP_FILES.map((f) => cache.add(new Request(f, { cache: 'no-cache' })).catch(() => {}))))
      .then(() => self.skipWaiting()),
  );
});

// The build before this one is kept: a page of it still running asks for its own later files
// (under its own ?v=), and finds them. Older copies go.
self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches.keys()
      .then((keys) => {
        const older = keys.filter((k) => k.startsWith('skyglide-') && k !== CACHE);
        return Promise.all(older.slice(0, -1).map((k) => caches.delete(k)));
      })
      .then(() => self.clients.claim()),
  );
});

// Which build this worker serves, for a page (or test) that must know whether the update has
// taken over: both builds' workers have the same script URL.
// And how many of its answers are still open: while one is, the browser holds the next
// build's worker back (a test checks it before it stops an old worker).
let open = 0;
self.addEventListener('message', (event) => {
  if (!event.ports[0]) return;
  if (event.data === 'version') event.ports[0].postMessage(VERSION);
  else if (event.data === 'open') event.ports[0].postMessage(open);
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  open++;
  const answer = storedFirst(event);
  answer.then(() => open--, () => open--);
  event.respondWith(answer);
});

async function storedFirst(event) {
  const request = event.request;
  const navigate = request.mode === 'navigate';
  // The page is opened with query arguments (?lang=fr): one stored copy serves them all. A
  // file is looked for in every build's copy (its ?v= names the build), in one step: a repeat
  // visit's start-up waits on these answers.
  const stored = navigate
    ? await caches.match(request, { ignoreSearch: true, cacheName: CACHE })
    : await caches.match(request);
  if (stored) return stored;
  const response = await fetch(request, { cache: 'no-cache' });
  if (response.ok && response.type === 'basic') {
    const key = navigate ? stripSearch(request.url) : request;
    // Stored in the background so the page can start using the answer while it streams. Not
    // held by event.waitUntil: a file the page stopped reading (the music when the page goes)
    // never finished storing, the fetch stayed in flight, and the browser then held the next
    // build's worker waiting for minutes. A copy not finished is fetched again next time.
    const copy = response.clone();
    caches.open(CACHE).then((cache) => cache.put(key, copy)).catch(() => {});
  }
  return response;
}

function stripSearch(url) {
  const u = new URL(url);
  u.search = '';
  return u.href;
}
