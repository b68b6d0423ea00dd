// The page's service worker: every file of one build in one cache named for that build, so the
// game starts and plays with no network; a new build (other files, another name) fills a cache of
// its own and, once that is complete, takes over and removes the old one. web/site.py writes this
// file from web/service-worker.js with the list of files and their SHA-256.
'use strict';
const BUILD = '@BUILD@';
const FILES = @FILES@;
const CACHE = 'kerbloom-' + BUILD;

const hex = (buffer) => Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, '0')).join('');

// The file as this build has it, or null. The browser's HTTP cache may answer (a first visit then
// downloads nothing twice); an answer that is not this build's file is asked for again from the
// server, and if the server has another build, the install fails and the old one stays in use
// (a site half way through being replaced, say).
async function fetchChecked(name, hash) {
  for (const mode of ['default', 'reload']) {
    const response = await fetch(new Request(name, { cache: mode }));
    if (!response.ok) continue;
    const body = await response.clone().arrayBuffer();
    if (hex(await crypto.subtle.digest('SHA-256', body)) === hash) return response;
  }
  return null;
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    for (const [name, hash] of Object.entries(FILES)) {
      if (await cache.match(name)) continue; // from an install that was cut short
      const response = await fetchChecked(name, hash);
      if (!response) throw new Error(`${name} on the server is not the one of build ${BUILD}`);
      await cache.put(name, response);
    }
    // A page already open has every file it needs loaded: the new build can take over at once,
    // and the next start is the new build's.
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const key of await caches.keys()) {
      if (key.startsWith('kerbloom-') && key !== CACHE) await caches.delete(key);
    }
    await self.clients.claim();
  })());
});

// Everything of the build from its cache (whatever the address's ?args= say); anything else from
// the network.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    let hit = await cache.match(request, { ignoreSearch: true });
    // The site's own address without a file name is its index page.
    if (!hit && request.mode === 'navigate' && new URL(request.url).pathname.endsWith('/')) hit = await cache.match('index.html');
    return hit || fetch(request);
  })());
});
