// Keeps the game in the browser after the first visit, so it starts and plays with no network.
// Each build has its own cache, filled whole before this worker may take over, but for the
// package of later levels' pictures, which goes into it as the page first fetches it. The worker
// that holds the running build goes on serving it while any page of the game is open; a newer
// one waits until none is (the browser's own rule, kept: index.html never hurries it), so a page
// never gets files of two builds. tools/offline-web.mjs writes the build's version and file list
// in.
const VERSION = '@VERSION@';
const FILES = @FILES@;
const CACHE = 'orvantide-' + VERSION;
// Its name carries a hash of its bytes, so an older build's page asks for its own package.
const LATER_PACKAGE = /\/levels-[0-9a-f]{16}\.zip$/;

// Revalidated, not fetched again: the files the page has just loaded come back as "not modified",
// and a file that changed meanwhile comes new.
self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES.map((f) => new Request(f, { cache: 'no-cache' })))));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith('orvantide-') && k !== CACHE).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  // The page's address may carry a query (?fit=stretch); it is the same page.
  const key = request.mode === 'navigate' ? new URL('index.html', self.registration.scope).href : request;
  const later = LATER_PACKAGE.test(new URL(request.url).pathname);
  event.respondWith(caches.open(CACHE).then((cache) => cache.match(key, { ignoreSearch: request.mode === 'navigate' })
    .then((hit) => hit || fetch(request).then((response) => {
      // Kept as it passes, so the later levels play offline once the map has fetched them; only
      // a whole answer (a partial or failed one would be served as the package next time).
      if (later && response.status === 200) event.waitUntil(cache.put(request, response.clone()).catch(() => {}));
      return response;
    }))));
});
