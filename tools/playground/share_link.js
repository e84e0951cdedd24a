// Share links of the playground: the part after "#" of the page's address holds a bot with its
// opponent and seed, or a kept match, compressed (deflate-raw) and base64url-encoded; nothing is
// sent to a server. `korvel2_lab share` writes the same links (tools/playground/share_link.cpp).
//
//   #bot=PAYLOAD     PAYLOAD unpacks to the UTF-8 JSON text
//                    {"v":1,"bot":{"name":"mybot.kdl","text":"..."},"opponent":SIDE,"seed":N}
//                    SIDE: {"builtin":"hard_5"}, {"example":"keeper.kdl"} or {"name","text"}
//   #match=PAYLOAD   PAYLOAD unpacks to the bytes of a match file (.k2m)
//
// A link is bounded: at most LIMITS.fragment characters after "#", unpacking to at most
// LIMITS.bot or LIMITS.match bytes; unpacking stops as soon as it passes the bound. A link that
// is damaged, too large or crafted is refused with a LinkError whose message a player can read.
//
// One script for three users: the worker (importScripts: self.KorvelShareLink), the page's
// bundle (import {...} from '../share_link.js') and Node (require).
(function (root, make) {
  const api = make();
  if (typeof module === 'object' && module.exports) module.exports = api;
  else root.KorvelShareLink = api;
})(typeof self !== 'undefined' ? self : this, function () {
  'use strict';

  const LIMITS = {
    fragment: 2000000,    // characters after "#": what browsers keep of an address
    bot: 4 * 1024 * 1024, // bytes of a bot link's JSON (two programs of at most 1 MiB each, escaped)
    match: 16 * 1024 * 1024, // bytes of a match file, as the page opens one
  };
  const VERSION = 1;
  const SEED_MAX = 4294967295;
  const PROGRAM_LIMIT = 1024 * 1024;
  const NAME_PATTERN = /^[A-Za-z0-9_.-]{1,64}$/;
  const BUILTIN_PATTERN = /^(easy|normal|hard)_[1-9a]$/;

  class LinkError extends Error {
    constructor(message) {
      super(message);
      this.name = 'LinkError';
    }
  }

  const ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_';
  const VALUES = new Int16Array(128).fill(-1);
  for (let i = 0; i < ALPHABET.length; ++i) VALUES[ALPHABET.charCodeAt(i)] = i;

  function toBase64url(bytes) {
    let out = '';
    let i = 0;
    for (; i + 2 < bytes.length; i += 3) {
      const n = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
      out += ALPHABET[n >> 18] + ALPHABET[(n >> 12) & 63] + ALPHABET[(n >> 6) & 63] + ALPHABET[n & 63];
    }
    if (i + 1 === bytes.length) {
      const n = bytes[i] << 16;
      out += ALPHABET[n >> 18] + ALPHABET[(n >> 12) & 63];
    } else if (i + 2 === bytes.length) {
      const n = (bytes[i] << 16) | (bytes[i + 1] << 8);
      out += ALPHABET[n >> 18] + ALPHABET[(n >> 12) & 63] + ALPHABET[(n >> 6) & 63];
    }
    return out;
  }

  function fromBase64url(text) {
    if (text.length % 4 === 1) throw new LinkError('This link is damaged: it was cut off or changed.');
    const bytes = new Uint8Array(Math.floor((text.length * 3) / 4));
    let at = 0;
    let bits = 0;
    let count = 0;
    for (let i = 0; i < text.length; ++i) {
      const c = text.charCodeAt(i);
      const v = c < 128 ? VALUES[c] : -1;
      if (v < 0) throw new LinkError('This link is damaged: it holds characters a share link never has.');
      bits = (bits << 6) | v;
      count += 6;
      if (count >= 8) {
        count -= 8;
        bytes[at++] = (bits >> count) & 0xff;
      }
    }
    return bytes.subarray(0, at);
  }

  async function pump(stream, limit, tooLarge) {
    const reader = stream.getReader();
    const chunks = [];
    let total = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      total += value.length;
      if (total > limit) {
        reader.cancel().catch(() => {});
        throw new LinkError(tooLarge);
      }
      chunks.push(value);
    }
    const out = new Uint8Array(total);
    let at = 0;
    for (const c of chunks) {
      out.set(c, at);
      at += c.length;
    }
    return out;
  }

  async function deflate(bytes) {
    return pump(new Blob([bytes]).stream().pipeThrough(new CompressionStream('deflate-raw')), Infinity, '');
  }

  async function inflate(bytes, limit) {
    const tooLarge = 'This link unpacks to more than ' + limit / (1024 * 1024) + ' MiB, more than the playground opens.';
    try {
      return await pump(new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate-raw')), limit, tooLarge);
    } catch (e) {
      if (e instanceof LinkError) throw e;
      throw new LinkError('This link is damaged: its contents cannot be unpacked.');
    }
  }

  function checkedSide(side, what) {
    if (side === null || typeof side !== 'object' || Array.isArray(side)) throw new LinkError('This link is damaged: ' + what + ' is missing.');
    if ('builtin' in side) {
      if (typeof side.builtin !== 'string' || !BUILTIN_PATTERN.test(side.builtin))
        throw new LinkError('This link names no built-in opponent (easy_1 .. hard_a).');
      return { builtin: side.builtin };
    }
    if ('example' in side) {
      if (typeof side.example !== 'string' || !NAME_PATTERN.test(side.example) || !side.example.endsWith('.kdl'))
        throw new LinkError('This link names no example program.');
      return { example: side.example };
    }
    if (typeof side.text !== 'string' || typeof side.name !== 'string' || !NAME_PATTERN.test(side.name))
      throw new LinkError('This link is damaged: ' + what + ' has no program and name.');
    if (new TextEncoder().encode(side.text).length > PROGRAM_LIMIT)
      throw new LinkError('This link holds a program larger than 1 MiB.');
    return { name: side.name, text: side.text };
  }

  function checkedSeed(seed) {
    if (!Number.isInteger(seed) || seed < 0 || seed > SEED_MAX) throw new LinkError('This link is damaged: its seed is not a number from 0 to 4294967295.');
    return seed;
  }

  // "bot=..." for a bot ({name, text}), its opponent (a side) and the seed.
  async function encodeBotLink({ bot, opponent, seed }) {
    const payload = { v: VERSION, bot: checkedSide(bot, 'the bot'), opponent: checkedSide(opponent, 'the opponent'), seed: checkedSeed(seed) };
    if (!('text' in payload.bot)) throw new LinkError('A bot link holds the bot\'s own program.');
    return checkedLength('bot=' + toBase64url(await deflate(new TextEncoder().encode(JSON.stringify(payload)))));
  }

  // "match=..." for the bytes of a match file.
  async function encodeMatchLink(k2m) {
    if (!(k2m instanceof Uint8Array)) throw new LinkError('A match link holds the bytes of a match file.');
    if (k2m.length > LIMITS.match) throw new LinkError('The match file is larger than 16 MiB, more than a link holds.');
    return checkedLength('match=' + toBase64url(await deflate(k2m)));
  }

  function checkedLength(fragment) {
    if (fragment.length > LIMITS.fragment)
      throw new LinkError('The link would be ' + fragment.length + ' characters long, more than browsers keep (' + LIMITS.fragment + ').');
    return fragment;
  }

  // What a link holds: {kind: 'bot', bot, opponent, seed} or {kind: 'match', k2m}. `link` is
  // the fragment ("bot=...", with or without "#") or a whole address.
  async function decodeLink(link) {
    if (typeof link !== 'string') throw new LinkError('A link is text.');
    const hash = link.indexOf('#');
    const fragment = hash >= 0 ? link.slice(hash + 1) : link;
    if (fragment.length > LIMITS.fragment) throw new LinkError('This link is longer than ' + LIMITS.fragment + ' characters, more than the playground opens.');
    const eq = fragment.indexOf('=');
    const kind = eq >= 0 ? fragment.slice(0, eq) : '';
    if (kind !== 'bot' && kind !== 'match') throw new LinkError('This link holds no bot or match (its part after # should begin with bot= or match=).');
    const bytes = fromBase64url(fragment.slice(eq + 1));
    if (bytes.length === 0) throw new LinkError('This link is empty.');
    if (kind === 'match') return { kind, k2m: await inflate(bytes, LIMITS.match) };
    const text = await inflate(bytes, LIMITS.bot);
    let payload;
    try {
      payload = JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(text));
    } catch (e) {
      throw new LinkError('This link is damaged: its bot cannot be read.');
    }
    if (payload === null || typeof payload !== 'object' || Array.isArray(payload)) throw new LinkError('This link is damaged: its bot cannot be read.');
    if (payload.v !== VERSION)
      throw new LinkError(Number.isInteger(payload.v) && payload.v > VERSION ? 'This link was made by a newer playground.' : 'This link is damaged: it has no version.');
    const bot = checkedSide(payload.bot, 'the bot');
    if (!('text' in bot)) throw new LinkError('This link is damaged: the bot has no program and name.');
    return { kind, bot, opponent: checkedSide(payload.opponent, 'the opponent'), seed: checkedSeed(payload.seed) };
  }

  // The page's address with a link's fragment: `base` without any fragment of its own.
  function shareUrl(base, fragment) {
    const hash = base.indexOf('#');
    return (hash >= 0 ? base.slice(0, hash) : base) + '#' + fragment;
  }

  return { LIMITS, VERSION, LinkError, encodeBotLink, encodeMatchLink, decodeLink, shareUrl };
});
