// The playground (build/web/playground.html) in Debian's Chromium, headless, driven by
// playwright-core, with the page served from localhost. What the page shows is compared with
// what korvel2_lab and the desktop game print for the same bots, opponents and seeds. ctest runs
// this file (tests/CMakeLists.txt) with
//   KORVEL2_WEB_DIR      the pages (<build>/web)
//   KORVEL2_BINARY       the native game
//   KORVEL2_LAB          the native korvel2_lab
//   KORVEL2_SOURCE_DIR   the sources (examples, the match-file fuzz corpus)
// and CHROMIUM, when set, as the browser (else chromium on PATH).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { browserSession } from './browser.mjs';

const webDir = process.env.KORVEL2_WEB_DIR;
const binary = process.env.KORVEL2_BINARY;
const lab = process.env.KORVEL2_LAB;
const sourceDir = process.env.KORVEL2_SOURCE_DIR;

const session = browserSession(webDir, 'k2pg');
const scratchDir = () => session.scratchDir();

// A command of the native build in `dir`: what it printed on its standard output.
function run(program, args, dir, env = {}) {
  return runBoth(program, args, dir, env).stdout;
}

// The same, with both streams.
function runBoth(program, args, dir, env = {}) {
  const clean = { ...process.env, KORVEL2_VIDEO: 'none', KORVEL2_SEED: '1', ...env };
  for (const name of Object.keys(clean)) if (name.startsWith('KORVEL2_') && !['KORVEL2_VIDEO', 'KORVEL2_SEED', ...Object.keys(env)].includes(name)) delete clean[name];
  const r = spawnSync(program, args, { cwd: dir, env: clean, encoding: 'utf8', timeout: 120000 });
  assert.ok(r.status === 0 || r.status === 1, `${program} ${args.join(' ')} ended with ${r.status}: ${r.stderr}`);
  return r;
}

// The page in a fresh profile of its own (no storage), with every console error and uncaught
// exception collected.
async function openPage(fragment = '', { viewport = { width: 1400, height: 1000 }, deviceScaleFactor = 1 } = {}) {
  const context = await session.browser.newContext({ viewport, deviceScaleFactor });
  const errors = [];
  context.on('page', (page) => {
    page.on('console', (message) => { if (message.type() === 'error') errors.push(message.text()); });
    page.on('pageerror', (error) => errors.push(error.message));
  });
  const page = await context.newPage();
  await page.goto(session.site.url + 'playground.html' + fragment);
  await page.waitForSelector('body[data-ready=true]', { timeout: 30000 });
  return { context, page, errors };
}

// The editor's whole text (CodeMirror draws only the lines in view), from the view that owns
// its content element, as EditorView.findFromDOM finds it.
const editorText = (page) => page.evaluate(() => document.querySelector('.cm-content').cmTile.root.view.state.doc.toString());

// Replaces the editor's text as a paste does.
async function setEditorText(page, text) {
  await page.click('.cm-content');
  await page.keyboard.press('Control+a');
  await page.keyboard.insertText(text);
}

async function checkSays(page, pattern) {
  await page.waitForFunction((p) => new RegExp(p).test(document.getElementById('check-state').textContent), pattern.source,
                             { timeout: 20000 });
}

// Drops files ({name, bytes}) on the page as a user drags them from the desktop.
async function dropFiles(page, list) {
  const transfer = await page.evaluateHandle((entries) => {
    const dt = new DataTransfer();
    for (const { name, base64 } of entries) {
      const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      dt.items.add(new File([bytes], name));
    }
    return dt;
  }, list.map(({ name, bytes }) => ({ name, base64: Buffer.from(bytes).toString('base64') })));
  await page.dispatchEvent('body', 'dragover', { dataTransfer: transfer });
  await page.dispatchEvent('body', 'drop', { dataTransfer: transfer });
}

const notice = (page) => page.evaluate(() => (document.getElementById('notice').hidden ? '' : document.getElementById('notice-text').textContent));

// The rounds as `korvel2_lab show` lists them: [round, result, ticks, score].
function shownRounds(text) {
  return text.split('\n').map((line) => /^\s+(\d+)\s{2}(\S.*?)\s{2,}\s*(\d+)(?:\s+(\d+-\d+))?/.exec(line)).filter(Boolean)
    .map((m) => [Number(m[1]), m[2].trim(), Number(m[3]), m[4] || '']);
}

// The timeline's rounds as the page shows them: [round, result, ticks, score].
async function pageRounds(page) {
  return page.evaluate(() => [...document.querySelectorAll('#timeline button')].map((b) => {
    const m = /^(\d+): (.*), (\d+) ticks(?: (\d+-\d+))?$/.exec(b.textContent);
    return [Number(m[1]), m[2], Number(m[3]), m[4] || ''];
  }));
}

// A bot that plays as Striker does for two rounds and stops with a division by zero at the
// start of the third: a short match with goals and a program error at a known place.
const kShortBot = readFileSync(join(sourceDir, 'examples/striker.kdl'), 'latin1')
  .replace(';player = Striker', ';player = Shorty').replace(/\n@\s*$/, '\n(ro==3)[{x9=(1/0)}]\n@\n');

test('a typed error shows under its line with both messages; the fix clears it', async () => {
  const { context, page, errors } = await openPage();
  await page.locator('.cm-content .cm-line').nth(5).click();
  await page.keyboard.press('End');
  await page.keyboard.type('\nx7=(bx/0)');   // line 7
  await checkSays(page, /1 error/);
  const problem = await page.evaluate(() => {
    const widget = document.querySelector('.cm-problem.error');
    // The widget stands right below the line it is about.
    let line = widget.parentElement.previousElementSibling;
    while (line && !line.classList.contains('cm-line')) line = line.previousElementSibling;
    return { text: widget.textContent, lineBefore: line ? line.textContent : null };
  });
  assert.match(problem.text, /^error 7:9: ゼロで割ってはいけません。 — Division by zero\./);
  assert.equal(problem.lineBefore, 'x7=(bx/0)');
  assert.match(await page.textContent('#problems'), /7:9 error: ゼロで割ってはいけません。 — Division by zero\./);
  assert.ok(await page.$('.cm-lint-marker-error'), 'no mark in the gutter');
  // The weight follows the text: the lab's figure for the same program.
  const dir = scratchDir();
  writeFileSync(join(dir, 'bot.kdl'), await editorText(page));
  const labCheck = run(lab, ['check', 'bot.kdl'], dir);
  const weight = /weight (\d+) of at most (\d+)/.exec(labCheck);
  assert.equal(await page.textContent('#weight-text'), `${weight[1]} of at most ${weight[2]}`);
  // The fix: undo the typing.
  await page.keyboard.press('Control+z');
  await checkSays(page, /No problems found/);
  assert.equal(await page.$('.cm-problem.error'), null);
  assert.deepEqual(errors, []);
  await context.close();
});

test('hover names a system variable from the engine\'s table; completion offers the names', async () => {
  const { context, page, errors } = await openPage();
  await setEditorText(page, ';player = H\ndi=((bx-mx)@(by-my))\n@\n');
  // The token bx of line 2, as highlighting draws it.
  const bx = page.locator('.cm-content .cm-line').nth(1).locator('span', { hasText: /^bx$/ });
  await bx.hover();
  await page.waitForSelector('.k2-hover', { timeout: 10000 });
  assert.match(await page.textContent('.k2-hover'), /^bx {2}x of the ball\. Unit: field units\./);
  await page.click('.cm-content');
  await page.keyboard.press('Control+End');
  await page.keyboard.type('v');
  await page.waitForSelector('.cm-tooltip-autocomplete', { timeout: 10000 });
  const offered = await page.$$eval('.cm-tooltip-autocomplete li .cm-completionLabel', (ls) => ls.map((l) => l.textContent));
  for (const name of ['vx', 'vy', 'vs', 'vw']) assert.ok(offered.includes(name), `${name} not offered: ${offered}`);
  assert.deepEqual(errors, []);
  await context.close();
});

test('Play on the game\'s match screen gives korvel2_lab play\'s result, and the viewer shows the kept match', async () => {
  const dir = scratchDir();
  writeFileSync(join(dir, 'shorty.kdl'), kShortBot);
  const expected = run(lab, ['play', 'shorty.kdl', '@:easy_3', '--seed', '5', '--save', 'lab.k2m', '--quiet'], dir).trim();
  const expectedRounds = shownRounds(run(lab, ['show', 'lab.k2m'], dir));
  assert.ok(expectedRounds.length === 3, run(lab, ['show', 'lab.k2m'], dir));

  const { context, page, errors } = await openPage();
  await setEditorText(page, kShortBot);
  await page.selectOption('#opponent', 'builtin:easy_3');
  await page.fill('#seed', '5');
  await page.click('#play');
  await page.waitForSelector('#screen-box:not([hidden])');
  // The game's own module runs in the frame, on its canvas.
  // The frame is made when Play is pressed and navigates to the match page after that.
  const frame = await (await page.waitForSelector('#match-frame')).contentFrame();
  await frame.waitForURL(/playground_match\.html/, { timeout: 30000 });
  await frame.waitForFunction(() => window.korvel2 && korvel2.stats.presents > 0, null, { timeout: 30000 });
  await page.waitForSelector('#match-box:not([hidden])', { timeout: 120000 });
  // The lab's line without its seed, and every round as show lists it.
  // The lab's lines: the result, and where the program stopped.
  const [result, stopped] = expected.split('\n');
  assert.equal(await page.textContent('#match-summary'), result.replace(/, seed 5$/, '') + ' — ' + stopped.replace(/^stopped by /, ''));
  assert.match(await notice(page), /exit code 1/);
  const rounds = await pageRounds(page);
  assert.deepEqual(rounds.map((r) => [r[0], r[2], r[3]]), expectedRounds.map((r) => [r[0], r[2], r[3]]));
  // The match the game kept in the page is a match file the lab plays again to the same end.
  const download = await Promise.all([page.waitForEvent('download'), page.click('#download-match')]);
  writeFileSync(join(dir, 'page.k2m'), readFileSync(await download[0].path()));
  const verified = runBoth(lab, ['verify', 'page.k2m', '--quiet'], dir);
  assert.equal(verified.status, 0, verified.stdout + verified.stderr);
  assert.match(verified.stdout, /^page\.k2m: same \(3 rounds, the same error in round 3 tick 0\)/);
  assert.deepEqual(errors, []);
  await context.close();
});

test('a share link opens in a fresh profile with the same bot, opponent and seed, and plays the same match', async () => {
  const first = await openPage();
  await setEditorText(first.page, kShortBot);
  await first.page.selectOption('#opponent', 'builtin:hard_5');
  await first.page.fill('#seed', '12');
  await first.page.click('#share');
  await first.page.waitForSelector('#share-box:not([hidden])');
  const link = await first.page.inputValue('#share-link');
  assert.match(link, /playground\.html#bot=[A-Za-z0-9_-]+$/);
  // The lab's link for the same bot is the same link.
  const dir = scratchDir();
  writeFileSync(join(dir, 'mybot.kdl'), kShortBot);
  const base = link.replace(/#.*$/, '');
  const labLink = run(lab, ['share', 'mybot.kdl', '--opponent', '@:hard_5', '--seed', '12', '--base', base], dir).trim();
  assert.ok(labLink.startsWith(base + '#bot='));
  assert.deepEqual(first.errors, []);
  await first.context.close();

  const second = await openPage(link.slice(link.indexOf('#')));
  const { page, errors } = second;
  assert.equal(await editorText(page), kShortBot);
  assert.equal(await page.inputValue('#opponent'), 'builtin:hard_5');
  assert.equal(await page.inputValue('#seed'), '12');
  const expected = run(lab, ['play', 'mybot.kdl', '@:hard_5', '--seed', '12', '--save', 'm.k2m', '--quiet'], dir).split('\n')[0].replace(/, seed 12$/, '');
  await page.keyboard.press('Enter');  // the focus is on Play
  await page.waitForSelector('#match-box:not([hidden])', { timeout: 120000 });
  assert.ok((await page.textContent('#match-summary')).startsWith(expected + ' — '));
  // The lab's link for the same bot opens the same bot in a tab of its own.
  await page.evaluate((fragment) => { location.hash = fragment; }, labLink.slice(labLink.indexOf('#')));
  await page.waitForFunction(() => document.querySelectorAll('#tabs [role=tab]').length === 2);
  assert.equal(await editorText(page), kShortBot);
  assert.equal(await page.inputValue('#opponent'), 'builtin:hard_5');
  assert.deepEqual(errors.filter((e) => !/exit code/.test(e)), []);
  await second.context.close();
});

test('a .k2m kept by the desktop game, dropped on the page, shows every round as korvel2_lab show prints it', async () => {
  const dir = scratchDir();
  run(binary, [join(sourceDir, 'examples/striker.kdl'), join(sourceDir, 'examples/chaser.kdl'), '-s+', '-f+', '-m3'], dir,
      { KORVEL2_SAVE_MATCHES: join(dir, 'kept'), KORVEL2_SEED: '3' });
  const [name] = readdirSync(join(dir, 'kept'));
  const file = join(dir, 'kept', name);
  const shown = shownRounds(run(lab, ['show', file], dir));
  assert.ok(shown.length >= 3);
  const { context, page, errors } = await openPage();
  await dropFiles(page, [{ name, bytes: readFileSync(file) }]);
  await page.waitForSelector('#match-box:not([hidden])', { timeout: 30000 });
  const rounds = await pageRounds(page);
  const names = { 'left scored': 'Striker scored', 'right scored': 'Chaser scored' };
  assert.deepEqual(rounds, shown.map(([r, result, ticks, score]) => [r, names[result] || result, ticks, score]));
  // The downloaded match is the dropped file.
  const download = await Promise.all([page.waitForEvent('download'), page.click('#download-match')]);
  assert.deepEqual(readFileSync(await download[0].path()), readFileSync(file));
  assert.deepEqual(errors, []);
  await context.close();
});

test('a match link, from the lab or from the page\'s Share, opens the match in the viewer', async () => {
  const dir = scratchDir();
  run(lab, ['play', '-m2', join(sourceDir, 'examples/keeper.kdl'), '@:normal_2', '--seed', '9', '--save', 'k.k2m', '--quiet'], dir);
  const shown = shownRounds(run(lab, ['show', 'k.k2m'], dir)).map(([r, , ticks, score]) => [r, ticks, score]);
  const labLink = run(lab, ['share', 'k.k2m', '--base', session.site.url + 'playground.html'], dir).trim();
  const first = await openPage(labLink.slice(labLink.indexOf('#')));
  await first.page.waitForSelector('#match-box:not([hidden])', { timeout: 30000 });
  assert.deepEqual((await pageRounds(first.page)).map(([r, , ticks, score]) => [r, ticks, score]), shown);
  await first.page.click('#share-match');
  await first.page.waitForSelector('#share-box:not([hidden])');
  const link = await first.page.inputValue('#share-link');
  assert.match(link, /#match=[A-Za-z0-9_-]+$/);
  assert.deepEqual(first.errors, []);
  await first.context.close();
  const second = await openPage(link.slice(link.indexOf('#')));
  await second.page.waitForSelector('#match-box:not([hidden])', { timeout: 30000 });
  assert.deepEqual((await pageRounds(second.page)).map(([r, , ticks, score]) => [r, ticks, score]), shown);
  const download = await Promise.all([second.page.waitForEvent('download'), second.page.click('#download-match')]);
  assert.deepEqual(readFileSync(await download[0].path()), readFileSync(join(dir, 'k.k2m')));
  assert.deepEqual(second.errors, []);
  await second.context.close();
});

test('a mark drawn with ?@ and a print appear at their tick in the viewer, and the trace follows the lab\'s', async () => {
  const dir = scratchDir();
  writeFileSync(join(dir, 'marker.kdl'), ';player = Marker\n(nc==5)[{?@100,50?"five\\n"}]\ndi=((bx-mx)@(by-my))\n@\n');
  run(lab, ['play', '-m1', 'marker.kdl', '@:easy_1', '--seed', '2', '--save', 'mark.k2m', '--quiet'], dir);
  const trace = run(lab, ['trace', 'mark.k2m', '--round', '1', '--vars', 'bx', '--csv', '-', '--quiet'], dir).trim().split('\n');
  const column = trace[0].split(',').indexOf('left.bx');
  const { context, page, errors } = await openPage();
  await dropFiles(page, [{ name: 'mark.k2m', bytes: readFileSync(join(dir, 'mark.k2m')) }]);
  await page.waitForSelector('#match-box:not([hidden])', { timeout: 30000 });
  await page.waitForFunction(() => document.getElementById('view').dataset.shown === '1:0');
  const at = async (tick) => {
    await page.focus('#view');
    await page.keyboard.press('Home');
    for (let i = 0; i < tick; ++i) await page.keyboard.press('ArrowRight');
    await page.waitForFunction((t) => document.getElementById('view').dataset.shown === '1:' + t, tick);
    return page.textContent('#notes-left');
  };
  assert.equal(await at(4), '(nothing this tick)');
  assert.equal(await at(5), 'marks: (100, 50)\nfive\n');
  assert.equal(await at(6), '(nothing this tick)');
  await page.fill('#trace-vars', 'left.bx');
  await page.click('#trace-draw');
  await page.waitForSelector('#charts canvas');
  // Well after the tick that printed a line end (a record of the lab's CSV over two lines).
  const row = trace.find((r) => r.startsWith('1,40,'));
  assert.ok(row, 'round 1 is shorter than 41 ticks');
  await at(40);
  assert.equal(await page.textContent('#charts .name'), `left.bx = ${row.split(',')[column]}`);
  assert.deepEqual(errors, []);
  await context.close();
});

test('a round that a program\'s error broke off is watched and traced up to the error', async () => {
  const dir = scratchDir();
  writeFileSync(join(dir, 'late.kdl'), ';player = Late\n(nc==30)[{x5=(bx/0)}]\ndi=((bx-mx)@(by-my))\n@\n');
  run(lab, ['play', 'late.kdl', '@:easy_1', '--seed', '1', '--save', 'late.k2m', '--quiet'], dir);
  const trace = run(lab, ['trace', 'late.k2m', '--round', '1', '--vars', 'mx', '--csv', '-', '--quiet'], dir).trim().split('\n');
  const column = trace[0].split(',').indexOf('left.mx');
  const { context, page, errors } = await openPage();
  await dropFiles(page, [{ name: 'late.k2m', bytes: readFileSync(join(dir, 'late.k2m')) }]);
  await page.waitForSelector('#match-box:not([hidden])', { timeout: 30000 });
  assert.deepEqual((await pageRounds(page)).map((r) => [r[0], r[1], r[2]]), [[1, 'error', 31]]);
  await page.fill('#trace-vars', 'left.mx');
  await page.click('#trace-draw');
  await page.waitForSelector('#charts canvas');
  await page.focus('#view');
  for (let i = 0; i < 20; ++i) await page.keyboard.press('ArrowRight');
  await page.waitForFunction(() => document.getElementById('view').dataset.shown === '1:20');
  assert.equal(await page.textContent('#charts .name'), `left.mx = ${trace.find((r) => r.startsWith('1,20,')).split(',')[column]}`);
  assert.equal(await notice(page), '');
  assert.deepEqual(errors, []);
  await context.close();
});

test('Run 100 fills its progress bar and a table by seat from the engine\'s runs', async () => {
  const { context, page, errors } = await openPage();
  await page.selectOption('#opponent', 'example:chaser.kdl');
  await page.fill('#seed', '1');
  await page.click('#run100');
  await page.waitForFunction(() => document.querySelector('#run-table tbody').rows.length === 3, null, { timeout: 120000 });
  assert.equal(await page.evaluate(() => document.getElementById('run-progress').value), 100);
  const table = await page.$$eval('#run-table tbody tr', (rows) => rows.map((r) => [...r.cells].map((c) => c.textContent)));
  assert.deepEqual(table.map((r) => [r[0], r[1]]), [['left', '50'], ['right', '50'], ['both', '100']]);
  // The left seat's row against the lab's matches of the same seeds.
  const dir = scratchDir();
  let wins = 0, losses = 0;
  for (let s = 1; s <= 50; ++s) {
    const line = run(lab, ['play', join(sourceDir, 'examples/striker.kdl'), join(sourceDir, 'examples/chaser.kdl'), '--seed', String(s), '--save', 'm.k2m', '--quiet'], dir);
    if (/left won/.test(line)) ++wins;
    else if (/right won/.test(line)) ++losses;
  }
  assert.deepEqual([Number(table[0][2]), Number(table[0][4])], [wins, losses]);
  assert.deepEqual(errors, []);
  await context.close();
});

// Links and files that are damaged, huge or crafted: a message in the page and nothing else.
const kBadLinks = [
  ['#bot=!!!not-base64', /damaged/],
  ['#bot=' + 'A'.repeat(2050000), /larger|too long|more than/i],
  ['#match=' + Buffer.from('not deflate at all').toString('base64url'), /damaged|match/i],
];

test('damaged, huge and crafted links and match files give a clear message and change nothing', async () => {
  for (const [fragment, message] of kBadLinks) {
    const { context, page, errors } = await openPage(fragment);
    await page.waitForFunction(() => !document.getElementById('notice').hidden, null, { timeout: 30000 });
    assert.match(await notice(page), message, fragment.slice(0, 40));
    assert.equal(await page.$$eval('#tabs [role=tab]', (t) => t.length), 1, 'a tab was opened');
    assert.ok(await page.isHidden('#match-box'));
    assert.deepEqual(errors, []);
    await context.close();
  }
  // The fuzz corpus of match files, each cut short and with a byte changed.
  const corpus = join(sourceDir, 'tools/fuzz/match_file');
  const { context, page, errors } = await openPage();
  for (const name of readdirSync(corpus)) {
    const bytes = readFileSync(join(corpus, name));
    for (const damaged of [bytes.subarray(0, bytes.length >> 1), Buffer.concat([bytes.subarray(0, 40), Buffer.from('\x00\xff'), bytes.subarray(42)])]) {
      await page.evaluate(() => { document.getElementById('notice').hidden = true; document.getElementById('match-box').hidden = true; });
      await dropFiles(page, [{ name: 'bad.k2m', bytes: damaged }]);
      await page.waitForFunction(() => !document.getElementById('notice').hidden || !document.getElementById('match-box').hidden, null,
                                 { timeout: 30000 });
      const text = await notice(page);
      if (text) assert.match(text, /^bad\.k2m: /);
    }
  }
  // A file too large for the page is refused before it is read.
  await dropFiles(page, [{ name: 'huge.k2m', bytes: Buffer.alloc(17 * 1024 * 1024, 65) }]);
  await page.waitForFunction(() => !document.getElementById('notice').hidden);
  assert.match(await notice(page), /larger than 16 MiB/);
  assert.deepEqual(errors, []);
  await context.close();
});

test('kept bots survive a reload; a bot downloads as .kdl', async () => {
  const { context, page, errors } = await openPage();
  await setEditorText(page, ';player = Keeper2\n@\n');
  await page.fill('#file-name', 'keeper2');
  await page.press('#file-name', 'Enter');
  await page.click('#save-bot');
  const download = await Promise.all([page.waitForEvent('download'), page.click('#download-bot')]);
  assert.equal(download[0].suggestedFilename(), 'keeper2.kdl');
  assert.equal(readFileSync(await download[0].path(), 'utf8'), ';player = Keeper2\n@\n');
  await page.click('#new-tab');
  await page.reload();
  await page.waitForSelector('body[data-ready=true]');
  assert.deepEqual(await page.$$eval('#tabs [role=tab]', (t) => t.map((x) => x.textContent)), ['keeper2.kdl', 'bot2.kdl']);
  await page.selectOption('#kept-bots', 'keeper2.kdl');
  await page.click('#open-kept');
  assert.equal(await editorText(page), ';player = Keeper2\n@\n');
  assert.deepEqual(errors, []);
  await context.close();
});

test('the keyboard alone reaches the editor and every control, and Run 100 runs from it', async () => {
  const { context, page, errors } = await openPage();
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Skip to the editor');
  await page.keyboard.press('Enter');
  await page.keyboard.press('Tab');
  const reached = new Set();
  for (let i = 0; i < 60 && !reached.has('run100'); ++i) {
    const id = await page.evaluate(() => document.activeElement.id || document.activeElement.className);
    reached.add(id);
    if (id !== 'run100') await page.keyboard.press('Tab');
  }
  for (const id of ['opponent', 'seed', 'play', 'run100']) assert.ok(reached.has(id), `${id} not reached: ${[...reached]}`);
  assert.ok([...reached].some((id) => /cm-content/.test(id)), 'the editor is not reached');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.querySelector('#run-table tbody').rows.length === 3, null, { timeout: 120000 });
  // Play, then Tab into the match screen and out of it again: the game takes Tab as a key of
  // its own, which must not hold the keyboard in the frame.
  await page.focus('#play');
  await page.keyboard.press('Enter');
  const frame = await (await page.waitForSelector('#match-frame')).contentFrame();
  await frame.waitForURL(/playground_match\.html/, { timeout: 30000 });
  await frame.waitForFunction(() => window.korvel2 && korvel2.stats.presents > 0, null, { timeout: 30000 });
  await page.focus('#share');
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'match-frame');
  await frame.focus('#screen');
  await page.keyboard.press('Shift+Tab');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'stop');
  await page.keyboard.press('Enter');
  assert.ok(await page.isDisabled('#stop'), 'Stop did not end the match');
  assert.deepEqual(errors, []);
  await context.close();
});

test('at 200% zoom the page reflows into one column with nothing cut off', async () => {
  // 1280 x 900 at 200%: a viewport of 640 x 450 CSS pixels on a screen of twice the density.
  const { context, page, errors } = await openPage('', { viewport: { width: 640, height: 450 }, deviceScaleFactor: 2 });
  const layout = await page.evaluate(() => {
    const rect = (id) => document.getElementById(id).getBoundingClientRect();
    const controls = [...document.querySelectorAll('button, select, input, .cm-editor')].filter((e) => e.offsetParent !== null);
    return {
      scroll: document.documentElement.scrollWidth, width: window.innerWidth,
      outside: controls.filter((e) => e.getBoundingClientRect().right > window.innerWidth + 1).map((e) => e.id || e.className),
      stacked: rect('opponent').top > rect('editor').bottom,
      smallest: Math.min(...controls.map((e) => parseFloat(getComputedStyle(e).fontSize))),
    };
  });
  assert.ok(layout.scroll <= layout.width, `the page scrolls sideways: ${layout.scroll} > ${layout.width}`);
  assert.deepEqual(layout.outside, []);
  assert.ok(layout.stacked, 'the two columns did not stack');
  assert.ok(layout.smallest >= 12, `text of ${layout.smallest}px`);
  assert.deepEqual(errors, []);
  await context.close();
});
