// The playground's worker (build/web/playground_worker.js) run under Node as a browser runs a
// Web Worker: a worker thread with self, postMessage and importScripts of its own folder, and
// requests answered by id.
import { Worker } from 'node:worker_threads';

const bootstrap = `
const { parentPort, workerData } = require('node:worker_threads');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');
globalThis.self = globalThis;
// A worker of a browser has no CommonJS module (Node's eval'd code does).
delete globalThis.module;
delete globalThis.exports;
globalThis.require = require;
globalThis.__dirname = workerData.dir;
globalThis.postMessage = (message, transfer) => parentPort.postMessage(message, transfer);
globalThis.importScripts = (...names) => {
  for (const name of names) {
    const file = path.join(workerData.dir, name);
    vm.runInThisContext(fs.readFileSync(file, 'utf8'), { filename: file });
  }
};
// The worker's own folder served as a page's would be: fetch of a file beside it.
globalThis.fetch = async (url) => {
  const file = path.join(workerData.dir, path.basename(String(url)));
  const type = file.endsWith('.wasm') ? 'application/wasm' : 'application/octet-stream';
  return new Response(fs.readFileSync(file), { headers: { 'Content-Type': type } });
};
parentPort.on('message', (data) => self.onmessage({ data }));
importScripts('playground_worker.js');
`;

export class PlaygroundWorker {
  constructor(dir) {
    this.worker = new Worker(bootstrap, { eval: true, workerData: { dir } });
    this.waiting = new Map();
    this.nextId = 1;
    this.worker.on('message', (reply) => {
      const entry = this.waiting.get(reply.id);
      if (!entry) return;
      if (reply.progress) {
        entry.progress.push(reply.progress);
        return;
      }
      this.waiting.delete(reply.id);
      entry.resolve({ reply, progress: entry.progress });
    });
    this.worker.on('error', (e) => {
      for (const entry of this.waiting.values()) entry.reject(e);
      this.waiting.clear();
    });
  }

  // The final reply to `request` (an id is given), with the progress replies before it.
  exchange(request) {
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      this.waiting.set(id, { resolve, reject, progress: [] });
      this.worker.postMessage(Object.assign({ id }, request));
    });
  }

  // The reply alone.
  async ask(request) {
    return (await this.exchange(request)).reply;
  }

  // A message posted as is (no id added): its reply comes with the id it carries, if any.
  raw(message, id) {
    return new Promise((resolve, reject) => {
      this.waiting.set(id, { resolve: (r) => resolve(r.reply), reject, progress: [] });
      this.worker.postMessage(message);
    });
  }

  terminate() {
    return this.worker.terminate();
  }
}
