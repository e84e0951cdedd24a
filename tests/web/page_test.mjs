// The browser edition in a real browser: Debian's Chromium, headless, driven by playwright-core,
// with the page served from localhost. Each case compares the page with the desktop program
// (KORVEL2_BINARY, headless) doing the same. ctest runs this file (tests/CMakeLists.txt) with
//   KORVEL2_WEB_DIR      the page (<build>/web)
//   KORVEL2_BINARY       the native program
//   KORVEL2_SOURCE_DIR   the sources (examples, opponents)
// and CHROMIUM, when set, as the browser (else chromium on PATH).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { copyFileSync, readFileSync, writeFileSync, existsSync } from 'node:fs';
import { join } from 'node:path';
import { browserSession } from './browser.mjs';
import { decodePng } from './png.mjs';

const webDir = process.env.KORVEL2_WEB_DIR;
const binary = process.env.KORVEL2_BINARY;
const sourceDir = process.env.KORVEL2_SOURCE_DIR;

const session = browserSession(webDir, 'k2web');
const scratchDir = () => session.scratchDir();

// The desktop program, headless, in `dir`: what it printed and its exit code.
function desktop(dir, { args = [], keys = null, seed = '1' } = {}) {
  const env = { ...process.env, KORVEL2_VIDEO: 'none', KORVEL2_SEED: seed };
  for (const name of Object.keys(env)) if (name.startsWith('KORVEL2_') && !['KORVEL2_VIDEO', 'KORVEL2_SEED'].includes(name)) delete env[name];
  if (keys !== null) {
    writeFileSync(join(dir, 'run.keys'), keys);
    env.KORVEL2_KEYS = join(dir, 'run.keys');
  }
  const run = spawnSync(binary, args, { cwd: dir, env, encoding: 'latin1', timeout: 120000 });
  assert.equal(run.status, 0, `the desktop program ended with ${run.status}: ${run.stderr}`);
  return run;
}

// A page of its own browser context (its own IndexedDB), with every console error and
// uncaught exception collected.
async function openContext() {
  const context = await session.browser.newContext({ viewport: { width: 1280, height: 900 } });
  const errors = [];
  context.on('page', (page) => {
    page.on('console', (message) => { if (message.type() === 'error') errors.push(message.text()); });
    page.on('pageerror', (error) => errors.push(error.message));
  });
  const page = await context.newPage();
  return { context, page, errors };
}

function queryOf({ args, keys, seed, env = {} } = {}) {
  const parts = [];
  if (args) parts.push('args=' + encodeURIComponent(args));
  if (keys) parts.push('keys=' + encodeURIComponent(keys));
  if (seed) parts.push('seed=' + encodeURIComponent(seed));
  for (const [name, value] of Object.entries(env)) parts.push(name + '=' + encodeURIComponent(value));
  return parts.length ? '?' + parts.join('&') : '';
}

async function load(page, query = {}) {
  await page.goto(session.site.url + queryOf(query));
  await page.waitForFunction(() => window.korvel2 && korvel2.stats.presents > 0 || (korvel2 && korvel2.exitCode() !== null),
                             null, { timeout: 30000 });
}

async function waitForExit(page, timeout = 60000) {
  await page.waitForFunction(() => korvel2.exitCode() !== null, null, { timeout });
  return page.evaluate(() => korvel2.exitCode());
}

async function waitForFile(page, path, timeout = 60000) {
  await page.waitForFunction((p) => { try { korvel2.readFile(p); return true; } catch (e) { return false; } }, path, { timeout });
}

async function pageFile(page, path) {
  const base64 = await page.evaluate((p) => {
    const bytes = korvel2.readFile(p);
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(text);
  }, path);
  return Buffer.from(base64, 'base64');
}

// What the canvas shows, as the 640 x 400 RGB picture: its backing store holds the picture
// copied whole prescale x prescale times, every copy of a pixel alike (which this checks).
async function canvasPixels(page) {
  const base64 = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const { prescaleX, prescaleY } = korvel2.layout();
    const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let text = '';
    for (let y = 0; y < 400; ++y)
      for (let x = 0; x < 640; ++x) {
        const at = (y * prescaleY * canvas.width + x * prescaleX) * 4;
        const last = ((y * prescaleY + prescaleY - 1) * canvas.width + x * prescaleX + prescaleX - 1) * 4;
        const same = rgba[at] === rgba[last] && rgba[at + 1] === rgba[last + 1] && rgba[at + 2] === rgba[last + 2];
        text += same ? String.fromCharCode(rgba[at], rgba[at + 1], rgba[at + 2]) : '\x01\x02\x03';
      }
    return btoa(text);
  });
  return Buffer.from(base64, 'base64');
}

// How many pixels of the rectangle differ between two 640 x 400 RGB pictures.
function differing(a, b, { x0 = 0, y0 = 0, x1 = 640, y1 = 400 } = {}) {
  let count = 0;
  for (let y = y0; y < y1; ++y)
    for (let x = x0; x < x1; ++x) {
      const i = (y * 640 + x) * 3;
      if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2]) ++count;
    }
  return count;
}

async function canvasComesTo(page, expected, region, timeout = 30000) {
  const until = Date.now() + timeout;
  let last = -1;
  while (Date.now() < until) {
    last = differing(await canvasPixels(page), expected, region);
    if (last === 0) return 0;
    await page.waitForTimeout(100);
  }
  return last;
}

// The title and its menu, a match's first screen: once there, each stays as it is until a key,
// so the canvas must come to show the desktop's snapshot exactly.
test('the page shows the title and its menu as the desktop draws them', async () => {
  const dir = scratchDir();
  desktop(dir, { keys: 'wait 300\nsnapshot menu.png\nquit\n' });
  const expected = decodePng(readFileSync(join(dir, 'menu.png')));
  const { context, page, errors } = await openContext();
  await load(page, { keys: 'wait 300\nsnapshot /tmp/menu.png\nwait 100000' });
  await waitForFile(page, '/tmp/menu.png');
  const got = decodePng(await pageFile(page, '/tmp/menu.png'));
  assert.equal(differing(got.rgb, expected.rgb), 0, 'the page\'s snapshot differs from the desktop\'s');
  assert.equal(await canvasComesTo(page, expected.rgb), 0, 'the canvas shows another picture');
  assert.deepEqual(errors, []);
  await context.close();
});

test('real keys go through the main menu to a confrontation', async () => {
  const dir = scratchDir();
  desktop(dir, { keys: 'wait 300\ntap DOWN\nwait 10\ntap RETURN\nwait 120\nsnapshot select.png\ntap X\nwait 120\nsnapshot match.png\nquit\n' });
  const selection = decodePng(readFileSync(join(dir, 'select.png'))).rgb;
  const match = decodePng(readFileSync(join(dir, 'match.png'))).rgb;
  const { context, page, errors } = await openContext();
  await load(page);
  await page.waitForTimeout(6000);  // the title and its sweep, about 300 retraces
  await page.keyboard.press('ArrowDown');
  await page.waitForTimeout(300);
  await page.keyboard.press('Enter');
  // The status panels and the menu column: what does not depend on the directory listed.
  assert.equal(await canvasComesTo(page, selection, { x0: 0, y0: 0, x1: 640, y1: 64 }), 0, 'no selection screen: status panels');
  assert.equal(await canvasComesTo(page, selection, { x0: 0, y0: 64, x1: 128, y1: 400 }), 0, 'no selection screen: menu');
  await page.keyboard.press('KeyX');  // start: both sides *Human*, the first round waits for a key
  assert.equal(await canvasComesTo(page, match), 0, 'the match\'s first screen differs from the desktop\'s');
  await page.keyboard.press('Space');
  await page.keyboard.down('KeyD');   // the left human runs right, to the ball
  await page.waitForTimeout(1500);
  await page.keyboard.up('KeyD');
  assert.ok(differing(await canvasPixels(page), match) > 0, 'the round does not play');
  assert.deepEqual(errors, []);
  await context.close();
});

test('the beeper sounds through Web Audio at a collision, at the machine\'s frequencies', async () => {
  const { context, page, errors } = await openContext();
  await load(page, { args: 'striker.kdl chaser.kdl -s+' });
  await page.click('#screen');  // the browser lets the page sound from the first click on
  await page.waitForFunction(() => korvel2.stats.beeps.some((b) => b[1] > 0) && korvel2.stats.audioPeak > 0.01, null,
                             { timeout: 30000 });
  const { state, beeps } = await page.evaluate(() => ({ state: korvel2.audioState(), beeps: korvel2.stats.beeps }));
  assert.equal(state, 'running');
  // The rising touch sound (touch_sound 3) starts at 10000 / T + 4000 Hz, through the 8253's
  // divisor of its 2457600 Hz clock.
  const first = beeps.find((b) => b[1] > 0)[1];
  const divisor = Math.round(2457600 / first);
  assert.ok(Math.abs(2457600 / divisor - first) < 1e-6 && first > 4000 && first <= 4167, `first tone ${first} Hz`);
  assert.deepEqual(errors, []);
  await context.close();
});

test('the canvas is laid out as the window is: whole scale, fit, and the monitor\'s 4:3', async () => {
  const { context, page, errors } = await openContext();
  await page.setViewportSize({ width: 1500, height: 1000 });
  await load(page);
  const layoutFor = async (mode, monitor) => {
    await page.evaluate(([m, s]) => korvel2.setScale(m, s), [mode, monitor]);
    await page.waitForTimeout(300);  // laid out at the module's next look at the page
    return page.evaluate(() => {
      const canvas = document.getElementById('screen'), stage = canvas.parentElement;
      return { stage: [stage.clientWidth, stage.clientHeight], css: [canvas.clientWidth, canvas.clientHeight],
               store: [canvas.width, canvas.height], rendering: canvas.style.imageRendering };
    });
  };
  const whole = await layoutFor('whole', false);
  const n = Math.max(1, Math.floor(Math.min(whole.stage[0] / 640, whole.stage[1] / 400)));
  assert.deepEqual(whole.css, [640 * n, 400 * n]);
  assert.deepEqual(whole.store, [640 * n, 400 * n]);
  assert.equal(whole.rendering, 'pixelated');
  const fit = await layoutFor('fit', false);
  assert.ok(fit.css[0] === fit.stage[0] || fit.css[1] === fit.stage[1], `fit fills the stage: ${JSON.stringify(fit)}`);
  assert.ok(Math.abs(fit.css[0] / fit.css[1] - 1.6) < 0.01);
  assert.ok(fit.store[0] >= fit.css[0] && fit.store[0] % 640 === 0, 'the smooth step only shrinks a whole prescale');
  const monitor = await layoutFor('whole', true);
  const m = Math.max(1, Math.floor(Math.min(monitor.stage[0] / 640, monitor.stage[1] / 480)));
  assert.deepEqual(monitor.css, [640 * m, 480 * m]);
  assert.deepEqual(errors, []);
  await context.close();
});

// Examples and campaign opponents (added through the page's file picker), right then left.
const kPairs = [
  ['striker.kdl', 'chaser.kdl'], ['chaser.kdl', 'keeper.kdl'], ['keeper.kdl', 'counter.kdl'], ['mirror.kdl', 'showcase.kdl'],
  ['remote.kdl', 'striker.kdl'], ['showcase.kdl', 'counter.kdl'], ['counter.kdl', 'mirror.kdl'], ['easy_1.kdl', 'chaser.kdl'],
  ['easy_4.kdl', 'easy_8.kdl'], ['easy_a.kdl', 'striker.kdl'], ['normal_1.kdl', 'easy_2.kdl'], ['normal_3.kdl', 'keeper.kdl'],
  ['normal_5.kdl', 'normal_6.kdl'], ['normal_8.kdl', 'showcase.kdl'], ['normal_a.kdl', 'hard_1.kdl'], ['hard_2.kdl', 'counter.kdl'],
  ['hard_4.kdl', 'hard_5.kdl'], ['hard_7.kdl', 'normal_2.kdl'], ['hard_9.kdl', 'remote.kdl'], ['hard_a.kdl', 'easy_3.kdl'],
  ['chaser.kdl', 'hard_3.kdl'],
];

test('seeded headless-style matches give the desktop\'s k2replay.txt and summary lines byte for byte, across reloads', async () => {
  const opponents = [...new Set(kPairs.flat().filter((name) => !existsSync(join(sourceDir, 'examples', name))))];
  const dir = scratchDir();
  for (const name of opponents) copyFileSync(join(sourceDir, 'assets/opponents', name), join(dir, name));
  for (const [right, left] of kPairs) for (const name of [right, left])
    if (!opponents.includes(name)) copyFileSync(join(sourceDir, 'examples', name), join(dir, name));
  writeFileSync(join(dir, 'empty.cfg'), '');
  const argsOf = (right, left) => `${right} ${left} -cempty.cfg -s+ -f+ -*+ -m4 -oresults.txt`;
  kPairs.forEach(([right, left], i) => desktop(dir, { args: argsOf(right, left).split(' '), seed: String(i + 1) }));

  const { context, page, errors } = await openContext();
  await load(page);
  await page.setInputFiles('#picker', opponents.map((name) => join(sourceDir, 'assets/opponents', name)));
  await page.waitForFunction((n) => korvel2.listFiles().filter((f) => /^(easy|normal|hard)_/.test(f.name)).length === n,
                             opponents.length, { timeout: 10000 });
  // The configuration file is no .kdl: the picker refuses it, so it is written as the page's own.
  assert.match(await page.evaluate(() => korvel2.addFile('empty.cfg', new Uint8Array(0))), /only kordal programs/);
  await page.evaluate(() => korvel2.writeFile('empty.cfg', new Uint8Array(0)));
  await page.evaluate(() => korvel2.save());
  for (const [i, [right, left]] of kPairs.entries()) {
    await page.goto(session.site.url + queryOf({ args: argsOf(right, left), seed: String(i + 1), env: { video: 'none' } }));
    assert.equal(await waitForExit(page), 0, `${right} v ${left}`);
  }
  for (const file of ['k2replay.txt', 'results.txt']) {
    const got = (await pageFile(page, file)).toString('latin1');
    const expected = readFileSync(join(dir, file), 'latin1');
    assert.ok(expected.length > 0);
    assert.equal(got, expected, `${file}: the page's differs from the desktop's`);
  }
  assert.deepEqual(errors, []);
  await context.close();
});

test('the score file the campaign saves survives a reload', async () => {
  // Rank Easy from the menu; a key every 32 retraces ends every wait and moves the human a
  // little, until the stage is lost; then the name for the best list.
  let keys = 'wait 150\ntap RETURN\nwait 100\ntap UP\nwait 5\ntap RETURN\n';
  for (let i = 0; i < 1500; ++i) keys += 'wait 30\ntap RIGHT\n';
  keys += 'type Tester\ntap RETURN\nwait 10\nquit\n';
  // Ten weak players, so that even a lost first stage makes the list.
  let scores = 'Score file for KORVEL II version 1.14e\r\n\r\nList of The Best Players in Easy Rank.\r\n';
  for (let i = 0; i < 10; ++i) scores += ` 1${String(-50 - i).padStart(4)}   0.00${('Weak' + i).padStart(11)} 95/04/05\r\n`;
  const { context, page, errors } = await openContext();
  await load(page, { env: { video: 'none' } });
  await page.evaluate(([text, list]) => {
    korvel2.writeFile('campaign.keys', new TextEncoder().encode(text));
    korvel2.writeFile('KORVEL2.scr', new TextEncoder().encode(list));
  }, [keys, scores]);
  await page.evaluate(() => korvel2.save());
  // Headless in the page: the virtual clock plays the whole stage at once.
  await page.goto(session.site.url + queryOf({ args: '-po', env: { video: 'none', KORVEL2_KEYS: '/KORVEL2/campaign.keys' } }));
  assert.equal(await waitForExit(page, 120000), 0);
  const saved = (await pageFile(page, 'KORVEL2.scr')).toString('latin1');
  assert.match(saved, / Tester \d\d\/\d\d\/\d\d\r\n/);
  assert.ok(!saved.includes('Weak9'), 'the weakest player is still on the list');
  await page.goto(session.site.url);
  await page.waitForFunction(() => window.korvel2 && korvel2.stats.presents > 0, null, { timeout: 30000 });
  assert.equal((await pageFile(page, 'KORVEL2.scr')).toString('latin1'), saved);
  assert.deepEqual(errors, []);
  await context.close();
});

test('the query is the command line: a plus sign stays one, and host variables pass by name', async () => {
  const { context, page, errors } = await openContext();
  await page.goto(session.site.url + '?args=-s+%20-f+%20a.kdl&seed=7&KORVEL2_SOUND=beeps.wav&KORVEL2_KEYS=demo.keys&video=none');
  // The program's directory is there once the module has mounted it, before the program starts.
  await page.waitForFunction(() => {
    try { return window.korvel2 && Array.isArray(korvel2.listFiles()); } catch (e) { return false; }
  }, null, { timeout: 30000 });
  const query = await page.evaluate(() => korvel2.query);
  assert.deepEqual(query.args, ['-s+', '-f+', 'a.kdl']);
  assert.deepEqual(query.env, { KORVEL2_SEED: '7', KORVEL2_SOUND: 'beeps.wav', KORVEL2_KEYS: 'demo.keys', KORVEL2_VIDEO: 'none' });
  assert.deepEqual(await page.evaluate(() => [korvel2.addFile('../up.kdl', new Uint8Array(1)), korvel2.addFile('a/b.kdl', new Uint8Array(1))]),
                   [null, null]);
  const names = await page.evaluate(() => korvel2.listFiles().map((f) => f.name));
  assert.ok(names.includes('up.kdl') && names.includes('b.kdl'), 'an added file lands in the program\'s directory by its base name');
  assert.deepEqual(errors, []);
  await context.close();
});

// A program that drives with the right-hand keys and prints, every tick, the direction they
// hold (kd): the keys the game sees, read back through the program's output.
const kKeySpy = ';player = Keyspy\ndi=kd\n?kd\n?"\\n"\n@\n';

// The page's output lines from now on, and the directions kd printed among them.
async function watchOutput(page) {
  await page.evaluate(() => {
    window.printed = [];
    korvel2.on('output', (line) => window.printed.push(line.text));
  });
}
const printedDirections = (page) =>
  page.evaluate(() => window.printed.map((t) => t.trim()).filter((t) => /^-?\d+$/.test(t)).map(Number));

// Hides or shows the tab through the page's own event path: the state the browser reports and
// the event it sends when the tab goes to the background or comes back.
async function setTabHidden(page, hidden) {
  await page.evaluate((h) => {
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
}

// The key spy on the right against a program that does nothing (and prints nothing), played at
// once on the page at the machine's rate.
async function openKeySpyMatch() {
  const { context, page, errors } = await openContext();
  await load(page, { env: { video: 'none' } });
  await page.evaluate((text) => {
    korvel2.writeFile('keyspy.kdl', new TextEncoder().encode(text));
    korvel2.writeFile('idle.kdl', new TextEncoder().encode(';player = Idle\n@\n'));
    return korvel2.save();
  }, kKeySpy);
  await page.goto(session.site.url + queryOf({ args: 'keyspy.kdl idle.kdl -s+ -m99' }));
  await page.waitForFunction(() => window.korvel2 && korvel2.stats.presents > 0, null, { timeout: 30000 });
  await watchOutput(page);
  await page.click('#screen');
  await page.waitForFunction(() => window.printed.length > 20, null, { timeout: 30000 });
  return { context, page, errors };
}

test('a hidden tab pauses the game: the retrace clock stops and goes on where it stopped', async () => {
  const { context, page, errors } = await openKeySpyMatch();
  const rate = async (ms) => {
    const before = await page.evaluate(() => [korvel2.stats.retraces, window.printed.length]);
    await page.waitForTimeout(ms);
    const after = await page.evaluate(() => [korvel2.stats.retraces, window.printed.length]);
    return { retraces: (after[0] - before[0]) * 1000 / ms, ticks: after[1] - before[1] };
  };
  const shown = await rate(1000);
  assert.ok(shown.retraces > 45 && shown.retraces < 65, `shown: ${shown.retraces} retraces a second`);
  assert.ok(shown.ticks > 0, 'the match plays while shown');
  await setTabHidden(page, true);
  await page.waitForTimeout(200);  // a sleep begun before the tab went is held at its end
  const hidden = await rate(1500);
  assert.equal(hidden.retraces, 0, 'retraces go on in a hidden tab');
  assert.equal(hidden.ticks, 0, 'the match goes on in a hidden tab');
  await setTabHidden(page, false);
  // It goes on at the machine's rate, without catching up the retraces of the hidden time.
  const burst = await rate(300);
  assert.ok(burst.retraces < 80, `after the pause: ${burst.retraces} retraces a second`);
  const again = await rate(1000);
  assert.ok(again.retraces > 45 && again.retraces < 65, `shown again: ${again.retraces} retraces a second`);
  assert.ok(again.ticks > 0, 'the match plays again once shown');
  assert.deepEqual(errors, []);
  await context.close();
});

test('keys are neither stuck nor lost when the page loses the focus and gets it back', async () => {
  const { context, page, errors } = await openKeySpyMatch();
  const lastDirections = async (n) => (await printedDirections(page)).slice(-n);
  const holds = (code) => page.waitForFunction((c) => {
    const d = window.printed.map((t) => t.trim()).filter((t) => /^-?\d+$/.test(t)).map(Number);
    return d.length >= 5 && d.slice(-5).every((v) => v === c);
  }, code, { timeout: 10000 });
  await page.keyboard.down('Numpad6');  // right: direction 1
  await holds(1);
  // The focus goes (another window, Alt+Tab) while the key is down: its key-up goes elsewhere.
  await page.evaluate(() => window.dispatchEvent(new FocusEvent('blur')));
  await holds(0);
  await page.waitForTimeout(300);
  assert.deepEqual(await lastDirections(10), Array(10).fill(0), 'the key stays down after the focus went');
  await page.evaluate(() => window.dispatchEvent(new FocusEvent('focus')));
  await page.keyboard.up('Numpad6');   // the browser may still send the key-up of a key let go
  await page.keyboard.down('Numpad8');  // up: direction 3, the first key after the focus is back
  await holds(3);
  await page.keyboard.up('Numpad8');
  await holds(0);
  // The same through a hidden tab, which takes the keys with it.
  await page.keyboard.down('Numpad4');  // left: direction 5
  await holds(5);
  await setTabHidden(page, true);
  await setTabHidden(page, false);
  await holds(0);
  await page.keyboard.down('Numpad2');  // down: direction 7
  await holds(7);
  await page.keyboard.up('Numpad2');
  await page.keyboard.up('Numpad4');
  assert.deepEqual(errors, []);
  await context.close();
});

// A drop as the browser delivers it: dragenter and dragover, then drop, each with the same
// DataTransfer holding the files.
async function dropFiles(page, files) {
  const transfer = await page.evaluateHandle((list) => {
    const t = new DataTransfer();
    for (const [name, text] of list) t.items.add(new File([text], name, { type: 'text/plain' }));
    return t;
  }, files);
  for (const type of ['dragenter', 'dragover']) await page.dispatchEvent('#screen', type, { dataTransfer: transfer });
  const marked = await page.evaluate(() => document.body.classList.contains('dropping'));
  await page.dispatchEvent('#screen', 'drop', { dataTransfer: transfer });
  return marked;
}

test('a .kdl dropped onto the page lands on drive A:, survives a reload and plays', async () => {
  const { context, page, errors } = await openContext();
  await load(page);
  const program = ';player = Dropped\ndi=((bx-mx)@(by-my))\n@\n';
  assert.ok(await dropFiles(page, [['dropped.kdl', program], ['notes.txt', 'not a program']]), 'dragover does not take the files');
  await page.waitForFunction(() => korvel2.listFiles().some((f) => f.name === 'dropped.kdl'), null, { timeout: 10000 });
  assert.equal((await pageFile(page, 'dropped.kdl')).toString('latin1'), program);
  assert.equal(await page.evaluate(() => document.body.classList.contains('dropping')), false);
  const names = await page.evaluate(() => korvel2.listFiles().map((f) => f.name));
  assert.ok(!names.includes('notes.txt'), 'a file that is no program is added');
  assert.match(await page.evaluate(() => document.getElementById('output-text').textContent), /notes\.txt: only kordal programs/);
  await page.evaluate(() => korvel2.save());
  await page.goto(session.site.url + queryOf({ args: 'dropped.kdl striker.kdl -s+ -f+ -m2 -oresults.txt', env: { video: 'none' } }));
  assert.equal(await waitForExit(page), 0);
  assert.equal((await pageFile(page, 'dropped.kdl')).toString('latin1'), program, 'the dropped file is gone after a reload');
  assert.match((await pageFile(page, 'results.txt')).toString('latin1'), /Dropped gets/);
  assert.deepEqual(errors, []);
  await context.close();
});
