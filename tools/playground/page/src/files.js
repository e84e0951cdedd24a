// The playground's files: bots kept in the browser's storage (localStorage, one entry of every
// kept bot and one of the open tabs), programs read from disk in UTF-8 or the game's Shift-JIS,
// and downloads.
const kKeptKey = 'korvel2.playground.bots';
const kTabsKey = 'korvel2.playground.tabs';

// The largest program the page opens: the heaviest program that loads is 30,007 bytes of
// significant text, and comments may triple that; anything larger is not a bot.
export const kProgramLimit = 256 * 1024;
// The largest match file the page opens (the engine refuses more, too).
export const kMatchLimit = 16 * 1024 * 1024;

function readJson(key) {
  try {
    const value = JSON.parse(localStorage.getItem(key) || 'null');
    return value && typeof value === 'object' ? value : null;
  } catch (e) { return null; }
}

// Writes; false when the browser refuses (storage full or off).
function writeJson(key, value) {
  try { localStorage.setItem(key, JSON.stringify(value)); return true; } catch (e) { return false; }
}

// The bots kept in this browser: {name: text}, names sorted.
export function keptBots() {
  const kept = readJson(kKeptKey) || {};
  const out = {};
  for (const name of Object.keys(kept).sort()) if (typeof kept[name] === 'string') out[name] = kept[name];
  return out;
}

export function keepBot(name, text) {
  const kept = keptBots();
  kept[name] = text;
  return writeJson(kKeptKey, kept);
}

export function forgetBot(name) {
  const kept = keptBots();
  delete kept[name];
  return writeJson(kKeptKey, kept);
}

// The open tabs, kept as the page closes: [{name, text}] and the index of the chosen one.
export function savedTabs() {
  const saved = readJson(kTabsKey);
  if (!saved || !Array.isArray(saved.tabs)) return null;
  const tabs = saved.tabs.filter((t) => t && typeof t.name === 'string' && typeof t.text === 'string');
  return tabs.length ? { tabs, chosen: Number.isInteger(saved.chosen) ? saved.chosen : 0 } : null;
}

export function saveTabs(tabs, chosen) {
  return writeJson(kTabsKey, { tabs, chosen });
}

// A bot's file name: letters, digits, "_" and "-", at most 32, and ".kdl".
export function botFileName(name) {
  const stem = String(name || '').trim().replace(/\.kdl$/i, '').replace(/[^A-Za-z0-9_-]/g, '').slice(0, 32);
  return (stem || 'bot') + '.kdl';
}

// A program file's text: UTF-8 where it is that, else the game's Shift-JIS.
export function programText(bytes) {
  try {
    return new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch (e) {
    return new TextDecoder('shift_jis').decode(bytes);
  }
}

// Offers `bytes` to the user as a file called `name`.
export function download(name, bytes, type = 'application/octet-stream') {
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}
