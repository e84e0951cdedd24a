// The playground's "Run 100": two bots of 200 lines each (Striker's and Chaser's statements,
// then lines of conditions on the system variables, as bench_lab's 200-line bot), 100 matches
// of seeds 1..100 through the worker's run, side by side in one round:
//   - in Debian's Chromium (headless, playwright-core of tests/web): the page's own Web Worker;
//   - under Node (the same worker and module, tests/tools/playground/worker_harness.mjs);
//   - natively: the lab's play of the same 100 matches, one process each (korvel2_lab play).
// The goal is the Chromium figure under 10 s. Each over ROUNDS rounds, min / median / max.
//   node tools/bench/playground_bench.mjs [BUILD_DIR [ROUNDS]]    (make web first; make npm-deps)
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { launchBrowser } from '../../tests/web/browser.mjs';
import { serve } from '../../tests/web/server.mjs';
import { PlaygroundWorker } from '../../tests/tools/playground/worker_harness.mjs';

const buildDir = resolve(process.argv[2] || 'build');
const rounds = Number(process.argv[3] || 3);
const webDir = join(buildDir, 'web');
const source = (path) => readFileSync(new URL('../../' + path, import.meta.url), 'utf8');
const kMatches = 100;

// A bot of 200 lines: the example's statements, then conditions on every system variable, each
// with blocks of its own.
function bot200(example, salt) {
  let text = source('examples/' + example);
  text = text.slice(0, text.lastIndexOf('@'));
  const names = ['mx', 'my', 'vx', 'vy', 'ex', 'ey', 'fx', 'fy', 'bx', 'by', 'dx', 'dy', 'ti', 'nc'];
  let lines = text.split('\n').length - 1;
  for (let line = 0; lines < 199; ++line, ++lines) {
    const v = names[(line + salt) % 14];
    text += `(${v}<${line * 7 - 600})[{x${10 + (line % 10)}=((${v}*3)/(ms+${(line % 5) + 1}))}{w${line % 20}+=1}]\n`;
  }
  return text + '@\n';
}

function summary(values, digits = 2) {
  const v = [...values].sort((a, b) => a - b);
  return [v[0], v[Math.floor((v.length - 1) / 2)], v[v.length - 1]].map((x) => x.toFixed(digits).padStart(10)).join(' ');
}

const left = { name: 'striker200.kdl', text: bot200('striker.kdl', 0) };
const right = { name: 'chaser200.kdl', text: bot200('chaser.kdl', 7) };
const request = { op: 'run', left, right, seed: 1, count: kMatches };

const site = await serve(webDir);
const browser = await launchBrowser();
const page = await (await browser.newContext()).newPage();
await page.goto(site.url + 'files.json');
const node = new PlaygroundWorker(webDir);
const scratch = mkdtempSync(join(tmpdir(), 'k2pgbench'));
writeFileSync(join(scratch, left.name), left.text);
writeFileSync(join(scratch, right.name), right.text);

const figures = { chromium: [], node: [], native: [] };
let table = null;
for (let round = 0; round < rounds; ++round) {
  // The page's worker, started afresh each round: its start (the module compiled) is counted.
  const inPage = await page.evaluate(async (req) => {
    const started = performance.now();
    const worker = new Worker('playground_worker.js');
    const reply = await new Promise((done) => {
      worker.onmessage = (e) => { if (!e.data.progress) done(e.data); };
      worker.postMessage({ id: 1, ...req });
    });
    worker.terminate();
    return { ms: performance.now() - started, reply };
  }, request);
  if (inPage.reply.error) throw new Error(inPage.reply.error);
  figures.chromium.push(inPage.ms / 1000);
  table = inPage.reply.table;

  let t = performance.now();
  const viaNode = await node.ask(request);
  figures.node.push((performance.now() - t) / 1000);
  if (JSON.stringify(viaNode.results) !== JSON.stringify(inPage.reply.results)) throw new Error('Node and Chromium differ');

  t = performance.now();
  for (let seed = 1; seed <= kMatches; ++seed) {
    const r = spawnSync(join(buildDir, 'korvel2_lab'), ['play', left.name, right.name, '--seed', String(seed), '--save', 'm.k2m'],
                        { cwd: scratch, encoding: 'utf8', env: { ...process.env, KORVEL2_VIDEO: 'none' } });
    if (!r.stdout.startsWith(inPage.reply.results[seed - 1].summary)) throw new Error('the lab differs at seed ' + seed);
  }
  figures.native.push((performance.now() - t) / 1000);
}
await node.terminate();
await browser.close();
await site.close();
rmSync(scratch, { recursive: true, force: true });

const rounds100 = table ? table.left.wins + table.left.draws + table.left.losses : 0;
console.log(`Run ${kMatches} (seeds 1..${kMatches}) of two 200-line bots, ${rounds} rounds; the left bot ` +
            `${table.left.wins} won, ${table.left.draws} drawn, ${table.left.losses} lost of ${rounds100}`);
console.log(''.padEnd(52) + 'min'.padStart(10) + 'median'.padStart(11) + 'max'.padStart(11));
console.log('Chromium, the page\'s worker (goal: under 10 s), s'.padEnd(52) + summary(figures.chromium));
console.log('Node, the same worker and module, s'.padEnd(52) + summary(figures.node));
console.log('native korvel2_lab play, 100 processes, s'.padEnd(52) + summary(figures.native));
const ratios = figures.chromium.map((c, i) => c / figures.native[i]);
console.log('Chromium / native (same round)'.padEnd(52) + summary(ratios));
