// The playground's worker (build/web/playground_worker.js and its WebAssembly engine) under
// Node, run as a browser runs a Web Worker (worker_harness.mjs): every operation of its
// protocol, each answer held to what the lab or the desktop game says of the same match, and
// damaged, huge and crafted requests, links and match files each given a clear error reply
// (the match-file fuzz corpus, and seeded mutations of it, through both the file path and the
// link decoder). ctest runs this file (tests/CMakeLists.txt) with
//   KORVEL2_WEB_DIR      the page's folder (<build>/web)
//   KORVEL2_BINARY       the native program; korvel2_lab lies beside it
//   KORVEL2_SOURCE_DIR   the sources (examples, the fuzz corpus)
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { deflateRawSync } from 'node:zlib';
import { PlaygroundWorker } from './worker_harness.mjs';

const webDir = process.env.KORVEL2_WEB_DIR;
const binary = process.env.KORVEL2_BINARY;
const lab = join(dirname(binary), 'korvel2_lab');
const sourceDir = process.env.KORVEL2_SOURCE_DIR;
const share = createRequire(import.meta.url)(join(webDir, 'share_link.js'));

let worker;
let scratch;
before(() => {
  worker = new PlaygroundWorker(webDir);
  scratch = mkdtempSync(join(tmpdir(), 'k2pg'));
});
after(async () => {
  await worker.terminate();
  rmSync(scratch, { recursive: true, force: true });
});

const example = (name) => readFileSync(join(sourceDir, 'examples', name), 'utf8');
const corpusDir = join(sourceDir, 'tools/fuzz/match_file');
const corpus = readdirSync(corpusDir).sort().map((name) => ({ name, bytes: new Uint8Array(readFileSync(join(corpusDir, name))) }));

// A tool of the build in the scratch folder, with the tests' environment: its standard output.
function run(program, args, env = {}) {
  const clean = Object.fromEntries(Object.entries(process.env).filter(([k]) => !k.startsWith('KORVEL2_')));
  const r = spawnSync(program, args, { cwd: scratch, env: { ...clean, KORVEL2_VIDEO: 'none', ...env }, encoding: 'utf8' });
  assert.equal(r.status, 0, `${program} ${args.join(' ')}: ${r.stderr}`);
  return r.stdout;
}

// The rounds as `korvel2_lab show` lists them: [round, result, ticks].
function shownRounds(file) {
  return run(lab, ['show', file]).split('\n').map((l) => l.match(/^\s+(\d+)  (\S+(?: \S+)?)\s+(\d+)/)).filter(Boolean)
    .map((m) => [Number(m[1]), m[2], Number(m[3])]);
}

// A bot that marks the ball and prints the tick, then plays as Chaser does.
const marker = '?@bx,by\n?nc\n' + example('chaser.kdl');

test('info lists the names and the language server\'s table', async () => {
  const r = await worker.ask({ op: 'info' });
  assert.equal(r.names.builtins.length, 30);
  assert.ok(r.names.builtins.includes('hard_5'));
  assert.deepEqual(r.names.examples, readdirSync(join(sourceDir, 'examples')).filter((n) => n.endsWith('.kdl')).sort());
  assert.equal(r.variables.length, 36);
  const bx = r.variables.find((v) => v.name === 'bx');
  assert.equal(bx.kind, 'system variable');
  assert.match(bx.doc, /x of the ball\. Unit: field units/);
  assert.equal(r.variables.find((v) => v.name === 'di').kind, 'control');
  assert.equal(r.budget, 30007);
});

test('check finds an error at its line, with both messages, and the weight', async () => {
  const bad = await worker.ask({ op: 'check', name: 'bad.kdl', text: 'x0=5\n(x0-5)\nx1=1/x0\ndi=3\n@\n' });
  assert.equal(bad.diagnostics.length, 1);
  assert.deepEqual({ ...bad.diagnostics[0], state: undefined }, {
    line: 3, column: 5, end_column: 6, severity: 'error', kind: 'run-time error',
    message: 'これは文ではありません。', english: 'This is not a statement.', state: undefined,
  });
  // The lab's check of the same text says the same.
  writeFileSync(join(scratch, 'bad.kdl'), 'x0=5\n(x0-5)\nx1=1/x0\ndi=3\n@\n');
  const labCheck = spawnSync(lab, ['check', 'bad.kdl'], { cwd: scratch, encoding: 'utf8' });
  assert.match(labCheck.stdout, /^bad\.kdl:3:5: error: これは文ではありません。 \(This is not a statement\.\)/);
  // Without the exploration: what the text shows, the same error at its place.
  const quick = await worker.ask({ op: 'check', name: 'bad.kdl', text: 'x0=5\n(x0-5)\nx1=1/x0\ndi=3\n@\n', explore: false });
  assert.deepEqual(quick.diagnostics.map((d) => [d.line, d.column, d.english]), [[3, 5, 'This is not a statement.']]);
  const quickGood = await worker.ask({ op: 'check', name: 'striker.kdl', text: example('striker.kdl'), explore: false });
  assert.deepEqual(quickGood.diagnostics, []);
  const good = await worker.ask({ op: 'check', name: 'striker.kdl', text: example('striker.kdl') });
  assert.deepEqual(good.diagnostics, []);
  assert.deepEqual(good.weight, { used: 213, budget: 30007 });
});

test('run plays each seed as korvel2_lab play does, with progress and a table by seat', async () => {
  const left = { text: example('striker.kdl'), name: 'striker.kdl' };
  const { reply, progress } = await worker.exchange({ op: 'run', left, right: { builtin: 'hard_5' }, seed: 20, count: 4 });
  assert.deepEqual(progress, [1, 2, 3, 4].map((done) => ({ done, total: 4 })));
  writeFileSync(join(scratch, 'striker.kdl'), left.text);
  for (const [i, r] of reply.results.entries()) {
    assert.equal(r.seed, 20 + i);
    assert.equal(run(lab, ['play', 'striker.kdl', '@:hard_5', '--seed', String(20 + i), '--save', 'm.k2m']), `${r.summary}, seed ${20 + i}\n`);
  }
  const t = reply.table;
  const sum = (f) => reply.results.reduce((n, r) => n + f(r), 0);
  assert.equal(t.matches, 4);
  assert.equal(t.left.wins + t.left.draws + t.left.losses, 4);
  assert.equal(t.left.wins, t.right.losses);
  assert.equal(t.left.goals_for, sum((r) => r.left_goals));
  assert.equal(t.right.goal_difference, sum((r) => r.right_goals - r.left_goals));
});

test('record keeps a match the lab shows and verifies the same', async () => {
  const r = await worker.ask({ op: 'record', left: { example: 'keeper.kdl' }, right: { builtin: 'normal_3' }, seed: 8 });
  assert.ok(r.k2m instanceof Uint8Array);
  writeFileSync(join(scratch, 'kept.k2m'), r.k2m);
  assert.deepEqual(r.match.rounds.map((x) => [x.round, x.result, x.ticks]), shownRounds('kept.k2m'));
  assert.match(run(lab, ['verify', 'kept.k2m']), /kept\.k2m: same/);
  assert.equal(run(lab, ['play', join(sourceDir, 'examples/keeper.kdl'), '@:normal_3', '--seed', '8', '--save', 'x.k2m']), `${r.match.summary}, seed 8\n`);
});

test('open reads a match the desktop game kept, every round as korvel2_lab show prints it', async () => {
  run(binary, [join(sourceDir, 'examples/chaser.kdl'), '@:hard_a', '-s+', '-f+'], { KORVEL2_SAVE_MATCHES: 'kept', KORVEL2_SEED: '3' });
  const [file] = readdirSync(join(scratch, 'kept'));
  const r = await worker.ask({ op: 'open', k2m: new Uint8Array(readFileSync(join(scratch, 'kept', file))) });
  assert.equal(r.verified, true);
  assert.deepEqual(r.differences, []);
  assert.deepEqual(r.match.rounds.map((x) => [x.round, x.result, x.ticks]), shownRounds(join('kept', file)));
  assert.equal(r.match.summary, run(lab, ['show', join('kept', file)]).split('\n')[0]);
});

test('frame draws a tick with the mark its program drew in it, and trace gives every tick', async () => {
  const rec = await worker.ask({ op: 'record', left: { text: marker, name: 'marker.kdl' }, right: { example: 'keeper.kdl' }, seed: 5, options: ['-m1'] });
  assert.deepEqual(rec.match.rounds[0].output_ticks.slice(0, 3), [0, 1, 2]);
  const still = await worker.ask({ op: 'frame', round: 1, tick: 0 });
  const f = await worker.ask({ op: 'frame', round: 1, tick: 30 });
  assert.ok(f.rgba instanceof Uint8ClampedArray);
  assert.equal(f.rgba.length, 640 * 400 * 4);
  assert.equal(f.prints.left, '     30 ');
  assert.equal(f.marks.left.length, 1);
  assert.deepEqual(f.marks.right, []);
  // The mark's box in the left side's colour, where tick 0 showed the field.
  const { x, y } = f.marks.left[0];
  const at = 4 * ((Math.trunc(y / 4) + 230) * 640 + Math.trunc(x / 4) + 318);
  assert.deepEqual([...f.rgba.subarray(at, at + 3)], [0x99, 0xdd, 0xff]);
  assert.notDeepEqual([...still.rgba.subarray(at, at + 3)], [0x99, 0xdd, 0xff]);
  const again = await worker.ask({ op: 'frame', round: 1, tick: 0 });
  assert.deepEqual(again.rgba, still.rgba);
  const t = await worker.ask({ op: 'trace', round: 1, variables: ['bx', 'nc'] });
  assert.equal(t.ticks.length, rec.match.rounds[0].ticks);
  assert.deepEqual(t.series['left.nc'], t.ticks);
  assert.equal(t.series['left.bx'][30], x);
});

test('a match a program\'s error ended: lost by its side, its last round drawn and traced up to the error', async () => {
  const errbot = { name: 'errbot.kdl', text: ';player = Errbot\ndi=((bx-mx)@(by-my))\nre=1\n(nc==150)[{x0=(1/(ro-3))}]\n@\n' };
  const r = await worker.ask({ op: 'run', left: errbot, right: { example: 'keeper.kdl' }, seed: 53823, count: 1 });
  assert.equal(r.results[0].outcome, 'error');
  assert.deepEqual([r.table.left.losses, r.table.right.wins], [1, 1]);
  const rec = await worker.ask({ op: 'record', left: errbot, right: { example: 'keeper.kdl' }, seed: 53823 });
  assert.equal(rec.match.error, 'the left program, round 3 tick 150, line 4: ゼロで割ってはいけません。 (Division by zero.)');
  assert.deepEqual(rec.match.rounds.map((x) => [x.winner, x.ticks]), [['right', 320], ['left', 441], ['error', 151]]);
  const t = await worker.ask({ op: 'trace', round: 3, variables: ['nc'] });
  assert.equal(t.ticks.length, 150);
  assert.equal(t.ticks.at(-1), 149);
  assert.equal((await worker.ask({ op: 'frame', round: 3, tick: 150 })).rgba.length, 640 * 400 * 4);
});

test('links: a bot and a match round-trip, and the lab\'s links open the same', async () => {
  const bot = { name: 'striker.kdl', text: example('striker.kdl') };
  const enc = await worker.ask({ op: 'encode_link', kind: 'bot', bot, opponent: { builtin: 'hard_5' }, seed: 12, base: 'http://127.0.0.1/playground.html#x' });
  assert.match(enc.url, /^http:\/\/127\.0\.0\.1\/playground\.html#bot=[A-Za-z0-9_-]+$/);
  const dec = await worker.ask({ op: 'decode_link', fragment: enc.url });
  assert.deepEqual([dec.kind, dec.bot, dec.opponent, dec.seed], ['bot', bot, { builtin: 'hard_5' }, 12]);
  writeFileSync(join(scratch, 'striker.kdl'), bot.text);
  const labLink = run(lab, ['share', 'striker.kdl', '--opponent', '@:hard_5', '--seed', '12', '--base', 'http://127.0.0.1/playground.html']).trim();
  assert.equal(labLink.split('#')[0], 'http://127.0.0.1/playground.html');
  assert.deepEqual(await share.decodeLink(labLink), { kind: 'bot', bot, opponent: { builtin: 'hard_5' }, seed: 12 });
  const { k2m } = await worker.ask({ op: 'record', left: { example: 'mirror.kdl' }, right: { builtin: 'easy_2' }, seed: 4 });
  writeFileSync(join(scratch, 'shared.k2m'), k2m);
  const fromLab = await worker.ask({ op: 'decode_link', fragment: run(lab, ['share', 'shared.k2m']).trim() });
  assert.equal(fromLab.kind, 'match');
  assert.deepEqual(fromLab.k2m, k2m);
  assert.equal(fromLab.verified, true);
  assert.deepEqual(fromLab.match.rounds.map((x) => [x.round, x.result, x.ticks]), shownRounds('shared.k2m'));
  const ours = await worker.ask({ op: 'encode_link', kind: 'match', k2m });
  assert.equal((await worker.ask({ op: 'decode_link', fragment: ours.fragment })).match.summary, fromLab.match.summary);
});

// A link of `kind` whose payload is `bytes` packed as the links are.
const packed = (kind, bytes) => kind + '=' + Buffer.from(deflateRawSync(bytes)).toString('base64url');
const botJson = (o) => packed('bot', Buffer.from(JSON.stringify(o)));
const goodBot = { v: 1, bot: { name: 'a.kdl', text: '@\n' }, opponent: { builtin: 'hard_5' }, seed: 1 };

test('damaged, huge and crafted links each get a clear error reply', async () => {
  const cases = [
    ['no kind', 'abcdef', /holds no bot or match/],
    ['another kind', 'run=abc', /holds no bot or match/],
    ['nothing after the kind', 'bot=', /is empty/],
    ['a character of no link', 'bot=ab$cde', /characters a share link never has/],
    ['cut to one character of a group', 'match=abcde', /cut off or changed/],
    ['not deflate', 'match=' + Buffer.from('plain text, not packed').toString('base64url'), /cannot be unpacked/],
    ['cut off', packed('match', corpus[0].bytes).slice(0, 300), /cannot be unpacked/],
    ['longer than a browser keeps', 'match=' + 'A'.repeat(2000001), /longer than 2000000 characters/],
    ['a bomb: 17 MiB of zeros', packed('match', new Uint8Array(17 << 20)), /unpacks to more than 16 MiB/],
    ['a bot bomb', packed('bot', new Uint8Array(5 << 20).fill(32)), /unpacks to more than 4 MiB/],
    ['a bot that is no JSON', packed('bot', Buffer.from('{"v":1,')), /its bot cannot be read/],
    ['a bot in no UTF-8', packed('bot', Buffer.from([0x7b, 0xff, 0x7d])), /its bot cannot be read/],
    ['a bot that is a list', botJson([1, 2]), /its bot cannot be read/],
    ['a newer version', botJson({ ...goodBot, v: 2 }), /newer playground/],
    ['no version', botJson({ ...goodBot, v: undefined }), /has no version/],
    ['a seed out of range', botJson({ ...goodBot, seed: 4294967296 }), /seed is not a number/],
    ['a seed that is text', botJson({ ...goodBot, seed: '7' }), /seed is not a number/],
    ['an unknown built-in', botJson({ ...goodBot, opponent: { builtin: 'hard_z' } }), /no built-in opponent/],
    ['an example outside the examples', botJson({ ...goodBot, opponent: { example: '../../KORVEL2.dat' } }), /no example program/],
    ['a bot name that is a path', botJson({ ...goodBot, bot: { name: '/etc/passwd', text: '@' } }), /has no program and name/],
    ['a bot without its program', botJson({ ...goodBot, bot: { builtin: 'hard_5' } }), /has no program and name/],
    ['a program over 1 MiB', botJson({ ...goodBot, bot: { name: 'a.kdl', text: ' '.repeat((1 << 20) + 1) } }), /larger than 1 MiB/],
    ['a match link of no match file', packed('match', Buffer.from('korvel2-match 1\nnothing more\n')), /the match file: line 2/],
    ['a match link of a never-ending match with no round', packed('match', Buffer.from(readFileSync(join(corpusDir, 'never_ending.k2m'), 'latin1').replace(/\nround[\s\S]*$/, '\n'), 'latin1')), /the match file/],
  ];
  for (const [name, fragment, message] of cases) {
    const r = await worker.ask({ op: 'decode_link', fragment });
    assert.equal(typeof r.error, 'string', name);
    assert.match(r.error, message, name);
    assert.deepEqual(Object.keys(r).sort(), ['error', 'id'], name);
  }
  assert.equal((await worker.ask({ op: 'info' })).budget, 30007, 'the worker answers on');
});

test('wrong requests each get an error reply with their id, and the worker answers on', async () => {
  const cases = [
    [{ op: 'open', k2m: 'korvel2-match 1' }, /should be bytes/],
    [{ op: 'open', k2m: new Uint8Array(17 << 20) }, /larger than 16 MiB/],
    [{ op: 'open', k2m: new Uint8Array(0) }, /is empty/],
    [{ op: 'check', name: 'a.kdl', text: 'x'.repeat((1 << 20) + 1) }, /larger than 1024 KiB/],
    [{ op: 'record', left: { text: '@', name: 'a.kdl' }, right: { file: '/etc/passwd' }, seed: 1 }, /right side has no program/],
    [{ op: 'run', left: { builtin: 'easy_1' }, right: { builtin: 'easy_2' }, seed: 1, count: 1001 }, /from 1 to 1000/],
    [{ op: 'frame', round: 99, tick: 0 }, /round should be from 1 to/],
    [{ op: 'trace', round: 1, variables: ['mx', 'rm -rf'] }, /no variable rm -rf/],
    [{ op: 'encode_link', kind: 'program' }, /kind is 'bot' or 'match'/],
    [{ op: 'encode_link', kind: 'bot', bot: { name: 'a.kdl', text: '@' }, opponent: { builtin: 'hard_5' }, seed: -1 }, /seed is not a number/],
    [{ op: 42 }, /op should be text/],
    [{ op: 'check', name: 'a.kdl', text: '@', explore: 'no' }, /explore should be true or false/],
  ];
  await worker.ask({ op: 'record', left: { builtin: 'easy_1' }, right: { builtin: 'easy_2' }, seed: 1, options: ['-m1'] });
  for (const [request, message] of cases) {
    const r = await worker.ask(request);
    assert.match(r.error, message, request.op + ' ' + String(message));
  }
  assert.deepEqual(await worker.raw('just text', null), { id: null, error: 'A request is an object with an id and an op.' });
  assert.equal((await worker.ask({ op: 'info' })).budget, 30007);
});

// A generator of the same numbers every run (xorshift32).
function numbers(seed) {
  let s = seed >>> 0 || 1;
  return (n) => {
    s ^= s << 13; s >>>= 0;
    s ^= s >>> 17;
    s ^= s << 5; s >>>= 0;
    return s % n;
  };
}

// One mutation of a file: bytes changed, a part cut out or doubled, the end cut off.
function mutate(bytes, next) {
  const b = Array.from(bytes);
  for (let k = 1 + next(4); k > 0; --k) {
    const at = next(b.length + 1);
    switch (next(4)) {
      case 0: b[Math.min(at, b.length - 1)] = next(256); break;
      case 1: b.splice(at, 1 + next(64)); break;
      case 2: b.splice(at, 0, ...b.slice(at, at + 1 + next(200))); break;
      default: b.length = at; break;
    }
  }
  return new Uint8Array(b);
}

test('fuzz: the match-file corpus and its mutations, as files and as links, each give a match or a clear error', async () => {
  const next = numbers(2027);
  let opened = 0, refused = 0;
  for (const { name, bytes } of corpus) {
    const direct = await worker.ask({ op: 'open', k2m: bytes });
    const link = await share.encodeMatchLink(bytes);
    const decoded = await worker.ask({ op: 'decode_link', fragment: link });
    assert.deepEqual(decoded.k2m, bytes, name);
    assert.deepEqual(decoded.match ?? decoded.error, direct.match ?? direct.error, name);
  }
  for (let i = 0; i < 240; ++i) {
    const { bytes } = corpus[next(corpus.length)];
    const damaged = mutate(bytes, next);
    const r = i % 2 === 0 ? await worker.ask({ op: 'open', k2m: damaged })
                          : await worker.ask({ op: 'decode_link', fragment: await share.encodeMatchLink(damaged) });
    if (r.error !== undefined) {
      assert.equal(typeof r.error, 'string');
      assert.ok(r.error.length > 0 && !/engine failed/.test(r.error), r.error);
      ++refused;
    } else {
      assert.ok(Array.isArray(r.match.rounds));
      ++opened;
    }
  }
  // Links with their text changed: decoded to a match or a bot, or refused in words.
  const links = [await share.encodeMatchLink(corpus[0].bytes), botJson(goodBot)];
  for (let i = 0; i < 160; ++i) {
    const chars = Array.from(links[i % 2]);
    for (let k = 1 + next(3); k > 0; --k) chars[next(chars.length)] = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_=#%'[next(67)];
    const r = await worker.ask({ op: 'decode_link', fragment: chars.join('') });
    assert.ok(r.error !== undefined ? typeof r.error === 'string' && !/engine failed/.test(r.error) : r.kind === 'bot' || r.kind === 'match');
  }
  assert.ok(opened > 0 && refused > 0, `${opened} opened, ${refused} refused`);
});
