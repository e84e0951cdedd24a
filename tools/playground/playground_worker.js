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
// {op:'check', name, text, seed?, explore?} -> {diagnostics: [{line, column, end_column,
//                 severity: 'error'|'warning'|'info', kind, message, english, state}],
//                 weight: {used, budget}, loaded}
//     The lab's check: load errors, then an exploration of match states against built-ins.
//     message is the game's text (Japanese for an error of the language), english the English
//     one; kind names the finding ("load error", "run-time error", ...); state a state that
//     reaches an error ("mx=-400 my=0 ..."), or "". weight.used is -1 for a program too heavy.
//     explore: false checks only what the text shows without running it (load errors, errors
//     every run meets where it gets there, variables read before set): about a millisecond,
//     for every key typed; the whole check (the default) takes tens of milliseconds to a few
//     hundred for a 200-line bot, for a pause in the typing. seed: the exploration's (1).
//
// {op:'run', left, right, seed, count, options?} -> progress replies {id, progress: {done, total}}
//                 after each match, then {results: [{seed, outcome, left_goals, right_goals,
//                 rounds, summary}], table: {matches, left: TALLY, right: TALLY}}
//     count matches (1 to 1000) of seeds seed, seed+1, ... (wrapping past 4294967295), each
//     played as `korvel2_lab play LEFT RIGHT --seed S` plays it. outcome: 'left', 'right' (who
//     won), 'round_limit', 'error' (a program's error ended it). summary is the lab's line
//     ("Striker 10 - 7 Chaser, left won, 17 rounds"). TALLY is a seat's {wins, draws, losses,
//     goals_for, goals_against, goal_difference}; a program's error loses the match for its
//     side, a match at the round limit is won on goals or drawn. options: game options such
//     as ['-m5', '-d-'] (the play settings the lab takes).
// {op:'record', left, right, seed, options?} -> {k2m: Uint8Array, match: MATCH}
//     One match, as run plays it, kept as the lab's match file (korvel2_lab show/verify/watch
//     read it). It becomes the viewer's match.
// {op:'open', k2m: Uint8Array} -> {match: MATCH, verified, differences: [...], engine_note?}
//     A kept match (at most 16 MiB), read and checked as the lab reads one, then played again
//     by this engine: verified is whether every round came out as stored, differences says
//     where not (as korvel2_lab verify). It becomes the viewer's match.
// MATCH = {summary, outcome, seed, engine, date, left_goals, right_goals, error?,
//          settings: {max_score, max_round, deuce, game_type, wait_time},
//          sides: {left: {name, program, builtin, human}, right: {...}},
//          rounds: [{round, winner, result, ticks, left_goals, right_goals, clock, output_ticks}]}
//     winner: 'left', 'right', 'time_up', 'suspended' or 'error' (the round an error broke
//     off, which has no goals or clock); result and ticks as `korvel2_lab show` lists them
//     ("right scored", "time up"...); output_ticks the ticks where a program marked or printed.
// {op:'frame', round, tick} -> {rgba: Uint8ClampedArray(640*400*4), width, height, round, tick,
//                 marks: {left: [{x, y, colour}], right: [...]}, prints: {left, right}}
//     Tick `tick` (nc, 0 .. ticks-1) of round `round` of the viewer's match, drawn as the
//     game's replay viewer draws it, with the marks (?@, ??) the programs drew in that tick;
//     prints is what they printed in it (?), as text.
// {op:'trace', round, variables: ['mx', 'x3', ...]} -> {round, ticks: [nc...],
//                 series: {'left.mx': [value per tick], 'right.mx': [...], ...}}
//     Up to 16 variables (system variables, constants, x0 .. w19) of both programs at every
//     tick of a round of the viewer's match, as korvel2_lab trace reads them.
// {op:'encode_link', kind: 'bot', bot: {name, text}, opponent: SIDE, seed, base?} -> {fragment, url?}
// {op:'encode_link', kind: 'match', k2m: Uint8Array, base?} -> {fragment, url?}
//     The share link's fragment ("bot=..." or "match=..."; the format is at the top of
//     share_link.js), and with `base` (the page's address) the whole link.
// {op:'decode_link', fragment} -> {kind: 'bot', bot: {name, text}, opponent: SIDE, seed}
//                               or {kind: 'match', k2m, match, verified, differences, engine_note?}
//     fragment is the part after "#" (or the whole address). A match link's match is opened
//     as open opens one and becomes the viewer's match. A damaged, huge or crafted link gets
//     an error reply that says so.
//
// Bounds: a program of at most 1 MiB, a match file of at most 16 MiB, a link of at most
// 2,000,000 characters unpacking to at most 4 MiB (a bot) or 16 MiB (a match).
'use strict';

importScripts('playground_engine.js', 'share_link.js');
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

// The share links' operations, answered here with the browser's own compression.
async function encodeLink(request) {
  const link = KorvelShareLink;
  let fragment;
  if (request.kind === 'bot') fragment = await link.encodeBotLink(request);
  else if (request.kind === 'match') fragment = await link.encodeMatchLink(request.k2m);
  else throw new link.LinkError("A link's kind is 'bot' or 'match'.");
  const reply = { id: request.id, fragment };
  if (typeof request.base === 'string') reply.url = link.shareUrl(request.base, fragment);
  return reply;
}

async function decodeLink(m, request) {
  const decoded = await KorvelShareLink.decodeLink(request.fragment);
  if (decoded.kind === 'bot') return Object.assign({ id: request.id }, decoded);
  const opened = callEngine(m, { id: request.id, op: 'open', k2m: decoded.k2m });
  if (opened.error !== undefined) return opened;
  return Object.assign(opened, { kind: 'match', k2m: decoded.k2m });
}

async function answer(request) {
  if (request === null || typeof request !== 'object' || Array.isArray(request))
    return { id: null, error: 'A request is an object with an id and an op.' };
  try {
    if (request.op === 'encode_link') return await encodeLink(request);
    const m = await start();
    if (request.op === 'decode_link') return await decodeLink(m, request);
    return callEngine(m, request);
  } catch (e) {
    if (e instanceof KorvelShareLink.LinkError) return { id: request.id, error: e.message };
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
