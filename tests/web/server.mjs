// A small web server for the browser tests: folders served under path prefixes, headers added to
// every answer, and a hook that can change or refuse any file; it can be stopped and started again
// on the same port (the server gone), and its folders swapped (a new version put on the server).
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import zlib from 'node:zlib';

export const kTypes = {
  '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.css': 'text/css', '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
};

// mounts: { '/': dir, '/a/': dir, ... }; headers: added to every answer; answer(name, file):
// null to serve the file, or { status } / { type, headers, body } to answer otherwise.
export class Server {
  constructor({ mounts, headers = {}, answer = () => null, pages = {}, gzip = false }) {
    this.mounts = mounts;
    this.gzip = gzip;  // files sent compressed, as many servers do
    this.headers = headers;
    this.answer = answer;
    this.pages = pages;  // extra pages by path: { '/host.html': '<!doctype html>...' }
    this.port = 0;
    this.server = null;
    this.requests = [];
  }

  resolve(name) {
    const prefixes = Object.keys(this.mounts).sort((a, b) => b.length - a.length);
    for (const prefix of prefixes) {
      if (!name.startsWith(prefix)) continue;
      const dir = path.resolve(this.mounts[prefix]);
      const rest = name.slice(prefix.length);
      const file = path.join(dir, rest === '' ? 'index.html' : rest);
      if (file.startsWith(dir) && fs.existsSync(file) && fs.statSync(file).isFile()) return file;
      return null;
    }
    return null;
  }

  handle(req, res) {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    this.requests.push(name);
    if (this.pages[name] !== undefined) {
      res.writeHead(200, { 'Content-Type': 'text/html', ...this.headers }).end(this.pages[name]);
      return;
    }
    const file = this.resolve(name);
    const special = this.answer(name, file);
    if (special && special.status) {
      res.writeHead(special.status, this.headers).end();
      return;
    }
    if (!file) {
      res.writeHead(404, this.headers).end();
      return;
    }
    const type = (special && special.type) || kTypes[path.extname(file)] || 'application/octet-stream';
    const headers = { 'Content-Type': type, ...this.headers, ...((special && special.headers) || {}) };
    if (special && special.body) {
      res.writeHead(200, headers).end(special.body);
    } else if (this.gzip) {
      res.writeHead(200, { ...headers, 'Content-Encoding': 'gzip' });
      fs.createReadStream(file).pipe(zlib.createGzip()).pipe(res);
    } else {
      res.writeHead(200, headers);
      fs.createReadStream(file).pipe(res);
    }
  }

  start() {
    this.server = http.createServer((req, res) => this.handle(req, res));
    return new Promise((resolve, reject) => {
      this.server.once('error', reject);
      this.server.listen(this.port, '127.0.0.1', () => {
        this.port = this.server.address().port;
        resolve(this);
      });
    });
  }

  stop() {
    if (!this.server) return Promise.resolve();
    const server = this.server;
    this.server = null;
    return new Promise((resolve) => {
      server.close(() => resolve());
      server.closeAllConnections();
    });
  }

  url(name = '/') {
    return `http://127.0.0.1:${this.port}${name}`;
  }
}
