// The page's side of the engine's worker (playground_worker.js, whose head holds the protocol):
// a request is a promise of its reply, progress replies go to the request's onProgress, and an
// error reply, a worker that fails to start or a reply that never comes is a rejected promise
// with a message a player can read.
export class Engine {
  constructor(url = 'playground_worker.js') {
    this.url = url;
    this.nextId = 1;
    this.pending = new Map();  // id -> {resolve, reject, onProgress}
    this.start();
  }

  start() {
    this.worker = new Worker(this.url);
    this.worker.onmessage = (event) => this.take(event.data);
    this.worker.onerror = (event) => {
      event.preventDefault();
      this.failAll('The engine could not start: ' + (event.message || 'its script did not load') + '.');
    };
    this.worker.onmessageerror = () => this.failAll('The engine sent a reply the page cannot read.');
  }

  take(reply) {
    if (!reply || typeof reply !== 'object') return;
    const waiting = this.pending.get(reply.id);
    if (!waiting) return;
    if (reply.progress) {
      if (waiting.onProgress) waiting.onProgress(reply.progress);
      return;
    }
    this.pending.delete(reply.id);
    if (typeof reply.error === 'string') waiting.reject(new EngineError(reply.error));
    else waiting.resolve(reply);
  }

  failAll(message) {
    const waiting = [...this.pending.values()];
    this.pending.clear();
    for (const w of waiting) w.reject(new EngineError(message));
    // The next request gets a fresh worker.
    this.worker.terminate();
    this.worker = null;
  }

  // Sends {op, ...fields}; resolves with the reply, rejects with an EngineError.
  request(op, fields = {}, { onProgress = null, transfer = [] } = {}) {
    if (this.worker === null) this.start();
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject, onProgress });
      try {
        this.worker.postMessage({ ...fields, id, op }, transfer);
      } catch (e) {
        this.pending.delete(id);
        reject(new EngineError('The request could not be sent to the engine: ' + e.message));
      }
    });
  }

  // Ends the work in progress (a long run): every waiting request is refused with `message`.
  cancel(message) {
    if (this.worker) this.failAll(message);
  }
}

export class EngineError extends Error {}
