// Offline copy of the game. Network first: while online the page always gets the files as
// served now (revalidated past the HTTP cache), and every good answer refreshes the copy;
// only when the network fails is the stored copy used.
'use strict';

const CACHE = 'skyglide-v1';
const APP_FILES = [
  './',
  'index.html',
  'boot.js',
  'manifest.webmanifest',
  'icon-192.png',
  'icon-512.png',
  'skyglide.js',
  'skyglide.wasm',
  'skyglide.data',
];
// The other languages' fonts (fonts/*.otf|ttf) and the music (late/) are not fetched up
// front: the game downloads them when it needs them, and that answer is kept like any other
// below, so a language played once, or the music heard once, also works offline.

self.addEventListener('install', (event) => {
  // One file that fails to arrive must not stop the others from being kept.
  event.waitUntil(
    caches.open(CACHE)
      .then((cache) => Promise.all(APP_FILES.map((f) => cache.add(new Request(f, { cache: 'no-cache' })).catch(() => {}))))
      .then(() => self.skipWaiting()),
  );
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches.keys()
      .then((keys) => Promise.all(keys.filter((k) => k.startsWith('skyglide-') && k !== CACHE).map((k) => caches.delete(k))))
      .then(() => self.clients.claim()),
  );
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(networkFirst(event));
});

async function networkFirst(event) {
  const request = event.request;
  const cache = await caches.open(CACHE);
  try {
    const response = await fetch(request, { cache: 'no-cache' });
    if (response.ok && response.type === 'basic') {
      // The page is opened with query arguments (?lang=fr); keep one copy of it.
      const key = request.mode === 'navigate' ? stripSearch(request.url) : request;
      // Stored in the background so the page can start compiling the wasm while it streams.
      event.waitUntil(cache.put(key, response.clone()));
    }
    return response;
  } catch (err) {
    const cached = await cache.match(request, { ignoreSearch: request.mode === 'navigate' });
    if (cached) return cached;
    throw err;
  }
}

function stripSearch(url) {
  const u = new URL(url);
  u.search = '';
  return u.href;
}
