// The served page's service worker: it keeps the page, its program, the
// manifest and the icons, so that an installed tutor starts without the
// server. The build puts this edition's files and a version made from their
// contents in place of the two names below; a new build is a new version,
// and the new worker replaces the old one's copies.
'use strict';
const version = 'TUTOR_VERSION';
const files = TUTOR_FILES;

self.addEventListener('install', event => {
  event.waitUntil(caches.open(version).then(cache => cache.addAll(files)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', event => {
  event.waitUntil(caches.keys()
    .then(names => Promise.all(names.filter(name => name !== version).map(name => caches.delete(name))))
    .then(() => self.clients.claim()));
});

// The kept copy first (the query, such as ?teacher, aside); the server for
// anything else.
self.addEventListener('fetch', event => {
  if (event.request.method !== 'GET') return;
  event.respondWith(caches.open(version)
    .then(cache => cache.match(event.request, { ignoreSearch: true }))
    .then(kept => kept || fetch(event.request)));
});
