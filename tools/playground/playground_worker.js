// The playground's worker: the game's and the lab's own code (playground_engine.js, a
// WebAssembly module) answering the page, one request at a time, off the page's thread.
//
//   const worker = new Worker('playground_worker.js');
//   worker.postMessage({id: 1, op: 'check', name: 'mybot.kdl', text});
//   worker.onmessage = (e) => ... e.data.id === 1, e.data.diagnostics
//
// THE PROTOCOL. Every request has an `id` (any JSON value); every reply carries the same `id`.
// A request that cannot be answered gets {id, error: "text"}, a message a player can read; a
// request never gets an exception or no reply. Requests are answered in the order they came.
// Programs are UTF-8 text (the page keeps .kdl files in UTF-8); lines and columns count from 1,
// columns in UTF-16 code units as the editor counts them.
//
// A side of a match is one of
//   {text, name}              an editor's program; name is its file name ("mybot.kdl")
//   {builtin: 'hard_5'}       a built-in opponent (names: info's names.builtins)
//   {example: 'keeper.kdl'}   an example program (names: info's names.examples)
//
// {op:'info'} -> {names: {builtins: [...], examples: [...]},
//                 variables: [{name, kind, meaning, unit, range, doc}], budget}
//     kind is 'system variable', 'control' or 'constant'; doc is the hover text; budget the
//     weight no program may exceed. The same table as the language server's.
// {op:'check', name, text, seed?} -> {diagnostics: [{line, column, end_column,
//                 severity: 'error'|'warning'|'info', kind, message, english, state}],
//                 weight: {used, budget}, loaded}
//     The lab's check: load errors, then an exploration of match states against built-ins.
//     message is the game's text (Japanese for an error of the language), english the English
//     one; kind names the finding ("load error", "run-time error", ...); state a state that
//     reaches an error ("mx=-400 my=0 ..."), or "". weight.used is -1 for a program too heavy.
//
// The match operations and the share links follow in the next version of this protocol.
'use strict';

importScripts('playground_engine.js');

let engine = null;          // a promise of the module, made again after the module failed
let reportingTo = null;     // the id whose progress replies the module is sending

function start() {
  if (engine === null) {
    engine = KorvelPlaygroundEngine({
      onProgress: (done, total) => {
        if (reportingTo !== null) postMessage({ id: reportingTo, progress: { done, total } });
      },
      print: () => {},
      printErr: () => {},
    });
  }
  return engine;
}

// The fields each operation sends as the binary part beside the JSON, and what the reply's
// binary part is called and made into.
const BINARY_REQUEST = { open: 'k2m' };
const BINARY_REPLY = {
  record: ['k2m', (bytes) => bytes],
  frame: ['rgba', (bytes) => new Uint8ClampedArray(bytes.buffer, bytes.byteOffset, bytes.length)],
};

function callEngine(m, request) {
  const binaryField = BINARY_REQUEST[request.op];
  let data = null;
  let body = request;
  if (binaryField && request[binaryField] !== undefined) {
    data = request[binaryField];
    if (!(data instanceof Uint8Array)) return { id: request.id, error: 'The ' + binaryField + ' should be bytes (a Uint8Array).' };
    body = Object.assign({}, request);
    delete body[binaryField];
  }
  const text = JSON.stringify(body);
  const length = m.lengthBytesUTF8(text) + 1;
  const textAt = m._malloc(length);
  const dataAt = data ? m._malloc(Math.max(data.length, 1)) : 0;
  try {
    if (!textAt || (data && !dataAt)) return { id: request.id, error: 'The request needs more memory than the page has.' };
    m.stringToUTF8(text, textAt, length);
    if (data) m.HEAPU8.set(data, dataAt);
    reportingTo = request.id;
    const reply = JSON.parse(m.UTF8ToString(m._k2pg_answer(textAt, dataAt, data ? data.length : 0)));
    const kind = BINARY_REPLY[request.op];
    if (kind && reply.error === undefined) {
      const at = m._k2pg_bytes();
      reply[kind[0]] = kind[1](m.HEAPU8.slice(at, at + m._k2pg_bytes_size()));
    }
    return reply;
  } finally {
    reportingTo = null;
    if (textAt) m._free(textAt);
    if (dataAt) m._free(dataAt);
  }
}

async function answer(request) {
  if (request === null || typeof request !== 'object' || Array.isArray(request))
    return { id: null, error: 'A request is an object with an id and an op.' };
  try {
    const m = await start();
    return callEngine(m, request);
  } catch (e) {
    // The module stopped (out of memory, a fault): the next request starts a fresh one.
    engine = null;
    return { id: request.id, error: 'The engine failed and was started again: ' + (e && e.message ? e.message : String(e)) };
  }
}

let queue = Promise.resolve();
self.onmessage = (event) => {
  const request = event.data;
  queue = queue.then(() => answer(request)).then((reply) => {
    const transfer = [];
    if (reply.rgba) transfer.push(reply.rgba.buffer);
    else if (reply.k2m) transfer.push(reply.k2m.buffer);
    postMessage(reply, transfer);
  });
};
