// The site's service worker: keeps one whole version of the site in a cache of its own, so that
// the suite starts with the server gone or the network off, and moves to a new version all at
// once. The build writes into kBuild the version and every file of the site with its SHA-256;
// a file the server sends with other contents (the server half way through an update) fails the
// installation, and the version already kept stays in use.
'use strict';
const kBuild = /*@VOLTWISE_BUILD@*/ null;
// Caches are shared by the whole origin: each copy of the suite (each folder) keeps its own.
const kPrefix = `voltwise ${self.registration.scope} `;
const kCache = kPrefix + kBuild.version;
const kIndex = new URL('index.html', self.registration.scope).href;
// How long a visit waits for the server's page before it starts the kept copy.
const kNetworkWaitMs = 5000;

function hex(buffer) {
  return Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, '0')).join('');
}

// The file as the server has it, or null when its contents are not this version's.
async function fetchChecked(file, mode) {
  const url = new URL(file.name, self.registration.scope).href;
  const response = await fetch(url, { cache: mode });
  if (!response.ok) throw new Error(`${file.name}: the server answered ${response.status}`);
  const body = await response.arrayBuffer();
  if (hex(await crypto.subtle.digest('SHA-256', body)) !== file.sha256) return null;
  // The body is kept as decoded: the server's compression and length go, its other headers (the
  // type, a Content-Security-Policy) stay.
  const headers = new Headers(response.headers);
  for (const name of ['Content-Encoding', 'Content-Length', 'Transfer-Encoding']) headers.delete(name);
  return new Response(body, { status: 200, headers });
}

async function keepSite() {
  const cache = await caches.open(kCache);
  try {
    await Promise.all(kBuild.files.map(async (file) => {
      // Files named by their contents may come from the browser's cache; a copy that does not
      // match, and index.html, are asked of the server.
      let response = file.name === 'index.html' ? null : await fetchChecked(file, 'default');
      if (!response) response = await fetchChecked(file, 'reload');
      if (!response) throw new Error(`${file.name} on the server is not the file of this version`);
      await cache.put(new URL(file.name, self.registration.scope).href, response);
    }));
  } catch (e) {
    await caches.delete(kCache);
    throw e;
  }
}

self.addEventListener('install', (event) => {
  event.waitUntil(keepSite().then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const key of await caches.keys())
      if (key.startsWith(kPrefix) && key !== kCache) await caches.delete(key);
    await self.clients.claim();
  })());
});

// The page itself comes from the server when it answers, so a new version is used at the next
// visit; without the server the kept page starts the kept files. The loader asks for the kept
// page itself (index.html?kept=FILE) when the server's files do not load or do not check out.
async function page(request) {
  if (new URL(request.url).searchParams.has('kept')) {
    const kept = await (await caches.open(kCache)).match(kIndex);
    if (kept) return kept;
  }
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), kNetworkWaitMs);
  try {
    // Asked of the server even where the browser's cache counts its copy as fresh.
    const response = await fetch(request, { cache: 'no-cache', signal: controller.signal });
    if (response.ok) return response;
  } catch (e) {
    // No server: the kept copy below.
  } finally {
    clearTimeout(timer);
  }
  const kept = await (await caches.open(kCache)).match(kIndex);
  return kept || fetch(request);
}

async function file(request) {
  const kept = await (await caches.open(kCache)).match(request, { ignoreSearch: true });
  return kept || fetch(request);
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  const scope = self.registration.scope;
  if (!url.href.startsWith(scope)) return;
  const path = url.origin + url.pathname;
  if (request.mode === 'navigate' && (path === scope || path === kIndex)) event.respondWith(page(request));
  else if (request.mode !== 'navigate') event.respondWith(file(request));
});
