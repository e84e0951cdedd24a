// The playground page: the editor's tabs and files, the check as you type, the choice of an
// opponent, Play on the game's match screen, Run 100, the viewer of a match, share links and
// dropped files. The engine's three workers: one checks, one runs many matches, one holds the
// match the viewer shows (requests to one worker are answered in order, so a long run never
// holds up the check or the viewer).
import { Engine } from './engine.js';
import { BotEditor } from './editor.js';
import { MatchScreen } from './match_screen.js';
import { MatchViewer } from './viewer.js';
import * as files from './files.js';

const $ = (id) => document.getElementById(id);
const kRunCount = 100;
const kCheckDelayMs = 400;   // the pause in the typing before the whole check
const kStarter = ';player = MyBot\n;composer = me\n; Runs at the ball, repels it near the goal.\n' +
  'di=((bx-mx)@(by-my))\n(bx>800)[{re=0}{re=1}]\n@\n';

const checker = new Engine();
const runner = new Engine();
const viewerEngine = new Engine();
let info = null;

// --- Messages -----------------------------------------------------------------------------------

function notify(text) {
  $('notice-text').textContent = text;
  $('notice').hidden = false;
}
$('notice-close').addEventListener('click', () => { $('notice').hidden = true; });

// --- Tabs -------------------------------------------------------------------------------------

const editor = new BotEditor($('editor'), (tab) => { scheduleCheck(tab); renderOpponents(); saveSession(); });

function renderTabs() {
  const bar = $('tabs');
  bar.textContent = '';
  for (const tab of editor.tabs) {
    const button = document.createElement('button');
    button.type = 'button';
    button.setAttribute('role', 'tab');
    button.id = tab.id;
    button.setAttribute('aria-selected', String(tab === editor.current));
    button.setAttribute('aria-controls', 'editor');
    button.tabIndex = tab === editor.current ? 0 : -1;
    button.textContent = tab.name;
    button.addEventListener('click', () => chooseTab(tab));
    button.addEventListener('keydown', (e) => {
      const at = editor.tabs.indexOf(tab);
      const step = e.key === 'ArrowRight' ? 1 : e.key === 'ArrowLeft' ? -1 : 0;
      if (step) {
        e.preventDefault();
        const next = editor.tabs[(at + step + editor.tabs.length) % editor.tabs.length];
        chooseTab(next, true);
      } else if (e.key === 'Delete' && editor.tabs.length > 1) {
        e.preventDefault();
        closeTab(tab);
      }
    });
    bar.appendChild(button);
  }
}

function chooseTab(tab, focusTab = false) {
  editor.select(tab);
  $('file-name').value = tab.name;
  renderTabs();
  renderOpponents();
  showCheck(tab);
  if (focusTab) $(tab.id).focus();
  saveSession();
}

function openTab(name, text) {
  const tab = editor.addTab(uniqueName(files.botFileName(name)), text);
  chooseTab(tab);
  scheduleCheck(tab);
  return tab;
}

function closeTab(tab) {
  const at = editor.tabs.indexOf(tab);
  editor.removeTab(tab);
  chooseTab(editor.tabs[Math.max(0, at - 1)], true);
}

function uniqueName(name, except = null) {
  const taken = new Set(editor.tabs.filter((t) => t !== except).map((t) => t.name));
  if (!taken.has(name)) return name;
  const stem = name.replace(/\.kdl$/, '');
  for (let i = 2; ; ++i) if (!taken.has(`${stem}${i}.kdl`)) return `${stem}${i}.kdl`;
}

$('new-tab').addEventListener('click', () => {
  openTab('bot' + (editor.tabs.length + 1), kStarter.replace('MyBot', 'Bot' + (editor.tabs.length + 1)));
  editor.focus();
});

$('file-name').addEventListener('change', () => {
  const tab = editor.current;
  tab.name = uniqueName(files.botFileName($('file-name').value), tab);
  $('file-name').value = tab.name;
  renderTabs();
  renderOpponents();
  scheduleCheck(tab);
  saveSession();
});

function saveSession() {
  files.saveTabs(editor.tabs.map((t) => ({ name: t.name, text: editor.text(t) })), editor.tabs.indexOf(editor.current));
}

// --- The check as you type --------------------------------------------------------------------

// Every change gets the quick check (what the text shows, about a millisecond) at once, and
// the whole check (runs against built-in opponents) once the typing pauses.
const kQuickDelayMs = 30;
let checking = null;   // the tab whose check is in flight
const checkTimers = new Map();  // tab -> [quick timer, whole timer]

function scheduleCheck(tab) {
  tab.checked = null;
  if (tab === editor.current) showCheck(tab);
  for (const timer of checkTimers.get(tab) || []) clearTimeout(timer);
  checkTimers.set(tab, [setTimeout(() => runCheck(tab, false), kQuickDelayMs),
                        setTimeout(() => runCheck(tab, true), kCheckDelayMs)]);
}

async function runCheck(tab, explore) {
  if (!editor.tabs.includes(tab)) return;
  if (checking) { setTimeout(() => runCheck(tab, explore), kQuickDelayMs); return; }
  const version = tab.version;
  // A quick check after the whole one of the same text would only take findings away.
  if (!explore && tab.checked && tab.checked.whole && tab.checkedVersion === version) return;
  checking = tab;
  try {
    const reply = await checker.request('check', { name: tab.name, text: editor.text(tab), explore });
    if (tab.version === version && !(!explore && tab.checked && tab.checked.whole) && editor.setProblems(tab, version, reply.diagnostics)) {
      tab.checked = { weight: reply.weight, loaded: reply.loaded, diagnostics: reply.diagnostics, whole: explore };
      tab.checkedVersion = version;
      if (tab === editor.current) showCheck(tab);
    }
  } catch (e) {
    if (tab.version === version) {
      tab.checked = { failed: e.message, diagnostics: [] };
      if (tab === editor.current) showCheck(tab);
    }
  } finally {
    checking = null;
  }
}

function showCheck(tab) {
  const state = $('check-state');
  const list = $('problems');
  list.textContent = '';
  const c = tab.checked;
  if (!c) {
    state.textContent = 'Checking…';
    state.className = '';
    return;
  }
  if (c.failed) {
    state.textContent = 'The check failed: ' + c.failed;
    state.className = 'bad';
    return;
  }
  const errors = c.diagnostics.filter((d) => d.severity === 'error').length;
  const warnings = c.diagnostics.filter((d) => d.severity === 'warning').length;
  state.textContent = (errors || warnings ? `${errors} error${errors === 1 ? '' : 's'}, ${warnings} warning${warnings === 1 ? '' : 's'}`
                                          : 'No problems found') + (c.whole ? '' : ' so far; running it…');
  state.className = errors ? 'bad' : 'good';
  const { used, budget } = c.weight;
  $('weight-meter').max = budget;
  $('weight-meter').value = used < 0 ? budget : used;
  $('weight-text').textContent = used < 0 ? `too heavy: more than ${budget}` : `${used} of at most ${budget}`;
  for (const d of c.diagnostics) {
    const item = document.createElement('li');
    item.className = d.severity;
    const link = document.createElement('button');
    link.type = 'button';
    link.textContent = `${d.line}:${d.column}`;
    link.title = 'Go to the place';
    link.addEventListener('click', () => editor.reveal(d));
    const english = d.english && d.english !== d.message ? ` — ${d.english}` : '';
    item.append(link, document.createTextNode(` ${d.severity}: ${d.message}${english}${d.state ? ` (${d.state})` : ''}`));
    list.appendChild(item);
  }
}

// --- Opponents ----------------------------------------------------------------------------------

// The opponent list: the other tabs, the built-in opponents and the examples.
function renderOpponents() {
  const select = $('opponent');
  const chosen = select.value;
  select.textContent = '';
  const group = (label, entries) => {
    if (!entries.length) return;
    const g = document.createElement('optgroup');
    g.label = label;
    for (const [value, text] of entries) g.appendChild(new Option(text, value));
    select.appendChild(g);
  };
  group('Editor tabs', editor.tabs.filter((t) => t !== editor.current).map((t) => ['tab:' + t.id, t.name]));
  if (info) {
    group('Built-in opponents', info.names.builtins.map((n) => ['builtin:' + n, n]));
    group('Examples', info.names.examples.map((n) => ['example:' + n, n]));
  }
  if ([...select.options].some((o) => o.value === chosen)) select.value = chosen;
  else if ([...select.options].some((o) => o.value === 'builtin:easy_1')) select.value = 'builtin:easy_1';
}

// The chosen opponent as the engine's side.
function opponentSide() {
  const value = $('opponent').value;
  const at = value.indexOf(':');
  const kind = value.slice(0, at), name = value.slice(at + 1);
  if (kind === 'builtin') return { builtin: name };
  if (kind === 'example') return { example: name };
  const tab = editor.tabs.find((t) => t.id === name);
  if (!tab) throw new Error('Choose an opponent first.');
  return { name: tab.name, text: editor.text(tab) };
}

function chooseOpponent(side) {
  if (side.builtin) $('opponent').value = 'builtin:' + side.builtin;
  else if (side.example) $('opponent').value = 'example:' + side.example;
  else {
    const tab = editor.addTab(uniqueName(files.botFileName(side.name)), side.text);
    scheduleCheck(tab);
    renderTabs();
    renderOpponents();
    $('opponent').value = 'tab:' + tab.id;
  }
}

function bot() {
  return { name: editor.current.name, text: editor.text() };
}

function seed() {
  const value = Number($('seed').value);
  if (!Number.isInteger(value) || value < 0 || value > 4294967295) throw new Error('The seed is a whole number from 0 to 4294967295.');
  return value;
}

// --- Play -------------------------------------------------------------------------------------

const screen = new MatchScreen($('match-frame'), async ({ code, k2m, output }) => {
  setBusy(false);
  // The game's own report (a program's error, a file it could not read) is its last lines.
  if (code) notify(`The game ended with exit code ${code}:\n` + output.filter((l) => !/^KORVEL II version/.test(l)).slice(-6).join('\n'));
  if (k2m) await openMatch(k2m, 'the match just played');
}, (backwards) => {
  const next = backwards ? $('stop') : document.querySelector('#match-box:not([hidden]) button');
  (next && !next.disabled ? next : $('stop').disabled ? $('play') : $('stop')).focus();
});

async function sideFile(side) {
  if (side.builtin) return side;
  if (side.example) {
    const reply = await fetch('examples/' + encodeURIComponent(side.example));
    if (!reply.ok) throw new Error(`The example ${side.example} could not be loaded.`);
    return { name: side.example, bytes: new Uint8Array(await reply.arrayBuffer()) };
  }
  return { name: side.name, bytes: new TextEncoder().encode(side.text) };
}

$('match-form').addEventListener('submit', async (e) => {
  e.preventDefault();
  try {
    const opponent = opponentSide();
    const left = await sideFile(bot()), right = await sideFile(opponent);
    const s = seed();
    hideResults();
    $('screen-box').hidden = false;
    $('screen-title').textContent = `${editor.current.name} v ${describe(opponent)}, seed ${s}`;
    setBusy(true, () => { screen.stop(); setBusy(false); });
    screen.start({ left, right, seed: s });
  } catch (err) {
    notify(err.message);
  }
});

function describe(side) {
  return side.builtin || side.example || side.name;
}

// --- Run 100 ------------------------------------------------------------------------------------

$('run100').addEventListener('click', async () => {
  let opponent, s;
  try { opponent = opponentSide(); s = seed(); } catch (err) { notify(err.message); return; }
  hideResults();
  const me = bot();
  $('run-box').hidden = false;
  $('run-title').textContent = `${me.name} v ${describe(opponent)}, seeds ${s} to ${s + kRunCount / 2 - 1} in each seat`;
  const progress = $('run-progress');
  progress.max = kRunCount;
  progress.value = 0;
  $('run-count').textContent = '';
  $('run-table').tBodies[0].textContent = '';
  let cancelled = false;
  setBusy(true, () => { cancelled = true; runner.cancel('The run was stopped.'); setBusy(false); });
  const half = kRunCount / 2;
  const show = (done) => { progress.value = done; $('run-count').textContent = `${done} of ${kRunCount} matches`; };
  try {
    const asLeft = await runner.request('run', { left: me, right: opponent, seed: s, count: half },
                                        { onProgress: (p) => show(p.done) });
    const asRight = await runner.request('run', { left: opponent, right: me, seed: s, count: half },
                                         { onProgress: (p) => show(half + p.done) });
    show(kRunCount);
    const rows = [['left', asLeft.table.left], ['right', asRight.table.right]];
    const total = ['both', sumTally(asLeft.table.left, asRight.table.right)];
    for (const [seat, t] of [...rows, total]) {
      const row = $('run-table').tBodies[0].insertRow();
      for (const v of [seat, t.wins + t.draws + t.losses, t.wins, t.draws, t.losses, signed(t.goal_difference)]) row.insertCell().textContent = String(v);
    }
  } catch (err) {
    if (!cancelled) notify(err.message);
  } finally {
    if (!cancelled) setBusy(false);
  }
});

function sumTally(a, b) {
  const out = {};
  for (const key of ['wins', 'draws', 'losses', 'goal_difference']) out[key] = a[key] + b[key];
  return out;
}

function signed(n) { return n > 0 ? '+' + n : String(n); }

// Play and Run 100 take the engine one at a time; Stop ends the one in progress.
let stopAction = null;
function setBusy(busy, stop = null) {
  stopAction = busy ? stop : null;
  $('play').disabled = busy;
  $('run100').disabled = busy;
  $('stop').disabled = !busy;
}
$('stop').addEventListener('click', () => { if (stopAction) stopAction(); });

function hideResults() {
  screen.stop();
  $('screen-box').hidden = true;
  $('run-box').hidden = true;
}

// --- The viewer ---------------------------------------------------------------------------------

const viewer = new MatchViewer(viewerEngine, {
  canvas: $('view'), tick: $('tick'), label: $('tick-label'), play: $('view-play'), start: $('view-start'),
  back: $('view-back'), on: $('view-on'), timeline: $('timeline'), notesLeft: $('notes-left'), notesRight: $('notes-right'),
  traceVars: $('trace-vars'), traceDraw: $('trace-draw'), charts: $('charts'),
}, notify);
let shownMatch = null;  // the bytes of the match the viewer shows

// Opens a kept match (its bytes) in the viewer; false with a message when the engine refuses it.
async function openMatch(k2m, what) {
  if (k2m.length > files.kMatchLimit) {
    notify(`This match file is larger than ${files.kMatchLimit / (1024 * 1024)} MiB, more than the playground opens.`);
    return false;
  }
  try {
    const reply = await viewerEngine.request('open', { k2m });
    await showMatch(reply, k2m, what);
    return true;
  } catch (err) {
    notify(`${what}: ${err.message}`);
    return false;
  }
}

async function showMatch(reply, k2m, what) {
  shownMatch = k2m;
  const m = reply.match;
  $('match-box').hidden = false;
  $('match-title').textContent = what;
  let summary = m.summary || '';
  if (m.error) summary += ` — ${m.error}`;
  if (reply.verified === false) summary += ' — this engine plays it differently: ' + (reply.differences || []).join('; ');
  if (reply.engine_note) summary += ` (${reply.engine_note})`;
  $('match-summary').textContent = summary;
  const link = $('download-match');
  if (link.href.startsWith('blob:')) URL.revokeObjectURL(link.href);
  link.href = URL.createObjectURL(new Blob([k2m], { type: 'application/octet-stream' }));
  link.download = `${m.sides.left.name}-vs-${m.sides.right.name}.k2m`.replace(/[^A-Za-z0-9_.-]/g, '_');
  await viewer.load(m);
}

// --- Share --------------------------------------------------------------------------------------

function pageAddress() {
  return location.href.replace(/#.*$/, '');
}

async function showLink(fields, note) {
  try {
    const reply = await viewerEngine.request('encode_link', { ...fields, base: pageAddress() });
    $('share-box').hidden = false;
    $('share-link').value = reply.url;
    $('share-note').textContent = note + ` ${reply.url.length} characters; nothing is sent to a server.`;
    $('share-link').focus();
    $('share-link').select();
  } catch (err) {
    notify(err.message);
  }
}

$('share').addEventListener('click', () => {
  let opponent, s;
  try { opponent = opponentSide(); s = seed(); } catch (err) { notify(err.message); return; }
  showLink({ kind: 'bot', bot: bot(), opponent, seed: s }, 'The link holds the bot, the opponent and the seed.');
});
$('share-match').addEventListener('click', () => {
  if (shownMatch) showLink({ kind: 'match', k2m: shownMatch }, 'The link holds the whole match file.');
});
$('copy-link').addEventListener('click', async () => {
  try {
    await navigator.clipboard.writeText($('share-link').value);
    $('share-note').textContent = 'Copied.';
  } catch (e) {
    $('share-link').select();
    $('share-note').textContent = 'Select the link and copy it (Ctrl+C).';
  }
});

// Opens the link in the page's address: a bot with its opponent and seed, or a kept match.
async function openLink() {
  const fragment = location.hash.replace(/^#/, '');
  if (!/^(bot|match)=/.test(fragment)) return;
  try {
    const reply = await viewerEngine.request('decode_link', { fragment });
    if (reply.kind === 'bot') {
      const tab = openTab(reply.bot.name, reply.bot.text);
      chooseOpponent(reply.opponent);
      chooseTab(tab);
      $('seed').value = String(reply.seed);
      $('play').focus();
    } else {
      await showMatch(reply, reply.k2m, 'the shared match');
    }
  } catch (err) {
    notify(err.message);
  }
}
window.addEventListener('hashchange', openLink);

// --- Files ------------------------------------------------------------------------------------

function renderKept() {
  const select = $('kept-bots');
  select.textContent = '';
  select.appendChild(new Option('(choose a bot)', ''));
  for (const name of Object.keys(files.keptBots())) select.appendChild(new Option(name, name));
}

function keep() {
  const tab = editor.current;
  if (files.keepBot(tab.name, editor.text(tab))) {
    renderKept();
    $('check-state').textContent = `${tab.name} is kept in this browser.`;
  } else {
    notify('This browser refused to keep the bot (its storage is full or turned off). Download it instead.');
  }
}
$('save-bot').addEventListener('click', keep);
document.addEventListener('keydown', (e) => {
  if ((e.ctrlKey || e.metaKey) && e.key === 's') { e.preventDefault(); keep(); }
});
$('open-kept').addEventListener('click', () => {
  const name = $('kept-bots').value;
  const kept = files.keptBots();
  if (name && name in kept) openTab(name, kept[name]);
});
$('delete-kept').addEventListener('click', () => {
  const name = $('kept-bots').value;
  if (name) { files.forgetBot(name); renderKept(); }
});
$('download-bot').addEventListener('click', () => {
  files.download(editor.current.name, new TextEncoder().encode(editor.text()), 'text/plain');
});

// A file from the picker or a drop: a .kdl opens in a tab, a .k2m in the viewer.
async function openFile(file) {
  if (/\.k2m$/i.test(file.name)) {
    if (file.size > files.kMatchLimit) {
      notify(`${file.name}: larger than ${files.kMatchLimit / (1024 * 1024)} MiB, more than the playground opens.`);
      return;
    }
    await openMatch(new Uint8Array(await file.arrayBuffer()), file.name);
  } else if (/\.kdl$/i.test(file.name)) {
    if (file.size > files.kProgramLimit) {
      notify(`${file.name}: larger than ${files.kProgramLimit / 1024} KiB, far more than a program can weigh.`);
      return;
    }
    openTab(file.name, files.programText(new Uint8Array(await file.arrayBuffer())));
  } else {
    notify(`${file.name}: the playground opens kordal programs (.kdl) and match files (.k2m).`);
  }
}
$('open-file').addEventListener('change', async () => {
  for (const file of $('open-file').files) await openFile(file);
  $('open-file').value = '';
});
document.addEventListener('dragover', (e) => {
  if (!e.dataTransfer || ![...e.dataTransfer.types].includes('Files')) return;
  e.preventDefault();
  document.body.classList.add('dropping');
});
document.addEventListener('dragleave', (e) => { if (!e.relatedTarget) document.body.classList.remove('dropping'); });
document.addEventListener('drop', async (e) => {
  document.body.classList.remove('dropping');
  if (!e.dataTransfer || !e.dataTransfer.files.length) return;
  e.preventDefault();
  for (const file of e.dataTransfer.files) await openFile(file);
});

// --- Start ------------------------------------------------------------------------------------

async function start() {
  const saved = files.savedTabs();
  if (saved) {
    for (const t of saved.tabs) editor.addTab(files.botFileName(t.name), t.text);
    chooseTab(editor.tabs[Math.min(Math.max(0, saved.chosen), editor.tabs.length - 1)]);
  }
  renderKept();
  try {
    info = await checker.request('info');
    editor.setTable(info.variables);
    $('weight-meter').max = info.budget;
  } catch (err) {
    notify(err.message);
  }
  renderOpponents();
  for (const tab of editor.tabs) scheduleCheck(tab);
  await openLink();
  // A first visit without a link starts from an example.
  if (!editor.tabs.length) {
    let text = kStarter;
    try {
      const reply = await fetch('examples/striker.kdl');
      if (reply.ok) text = files.programText(new Uint8Array(await reply.arrayBuffer()));
    } catch (e) { /* the starter then */ }
    openTab('mybot.kdl', text);
  }
  document.body.dataset.ready = 'true';
}
start();
