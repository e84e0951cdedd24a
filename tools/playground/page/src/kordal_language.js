// kordal for the editor: a stream tokenizer read as the game's loader reads a program (names are
// two letters wherever they stand, case does not count, ";" and "//" start a comment even inside
// a string literal), the highlighting of its tokens, and the lookup of the name under a position.
// The names come from the engine's table (info's variables), so nothing here lists them.
import { StreamLanguage, StringStream, HighlightStyle, syntaxHighlighting } from '@codemirror/language';
import { tags as t } from '@lezer/highlight';

// The token kinds, each with the highlighting tag it gets.
const kTokenTags = {
  header: t.heading,           // ;player = NAME, ;composer = NAME
  comment: t.lineComment,
  string: t.string,
  escape: t.escape,
  control: t.special(t.variableName),  // bk, re, di: read back after a run
  system: t.standard(t.variableName),  // the other system variables
  constant: t.constant(t.variableName),
  user: t.variableName,        // x0 ... w19
  trig: t.operatorKeyword,     // s and c
  number: t.number,
  statement: t.keyword,        // ? ?? ?@ f? : @
  operator: t.operator,
  bracket: t.bracket,
  invalid: t.invalid,
};

// The names of a table of variables ({name, kind}) by their token kind.
export function nameKinds(variables) {
  const kinds = new Map();
  for (const v of variables) kinds.set(v.name.toLowerCase(), v.kind === 'constant' ? 'constant' : v.kind === 'control' ? 'control' : 'system');
  return kinds;
}

const kHeader = /^;\s*(player|composer|full name \(alphabet\))\s*=/i;
const kOperators = ['%%', '==', '<=', '>=', '!=', '+=', '-=', '+<', '-<', '"<'];

// One token of `stream` in `state` ({string, depth}); the kind, or null for blanks.
function readToken(stream, state, kinds) {
  if (stream.sol() && !state.string && stream.match(kHeader, false)) {
    stream.skipToEnd();
    return 'header';
  }
  if (stream.eatSpace()) return null;
  if (stream.match(';') || stream.match('//')) {
    stream.skipToEnd();
    return 'comment';
  }
  if (state.string) {
    // A quote right after a backslash never ends the literal, even after a doubled backslash.
    if (stream.match(/^\\(?:[xX][0-9A-Fa-f]{2}|[^\\])/) || stream.match('\\')) return 'escape';
    if (stream.eat('"')) {
      state.string = false;
      return 'string';
    }
    // Up to an escape, a quote or a comment mark.
    while (!stream.eol() && !/[\\";]/.test(stream.peek()) && !stream.match('//', false)) stream.next();
    if (stream.current() === '') stream.next();
    return 'string';
  }
  if (stream.match(/^f?\?"/i)) {
    state.string = true;
    return 'statement';
  }
  if (stream.match(/^(f\?|\?\?|\?@|\?)/i)) return 'statement';
  const two = stream.string.substr(stream.pos, 2).toLowerCase();
  if (two.length === 2 && kinds.has(two)) {
    stream.pos += 2;
    return kinds.get(two);
  }
  if (stream.match(/^[xyzw][0-9]*/i)) return 'user';
  if (stream.match(/^[sc]/i)) return 'trig';
  if (stream.match(/^[0-9]+/)) return 'number';
  const ch = stream.peek();
  if (ch === '(') { stream.next(); state.depth++; return 'bracket'; }
  if (ch === ')') { stream.next(); state.depth = Math.max(0, state.depth - 1); return 'bracket'; }
  if (ch === '[' || ch === ']' || ch === '{' || ch === '}') { stream.next(); return 'bracket'; }
  if (ch === '@') { stream.next(); return state.depth > 0 ? 'operator' : 'statement'; }
  if (ch === ':') { stream.next(); return 'statement'; }
  for (const op of kOperators) if (stream.match(op)) return 'operator';
  if (/[-+*/,#%"\\<>&|^~!$.'`_=]/.test(ch)) { stream.next(); return 'operator'; }
  stream.next();
  return 'invalid';
}

// The editor's language for a table of names (a Map name -> kind, nameKinds above).
export function kordalLanguage(kinds) {
  return StreamLanguage.define({
    name: 'kordal',
    startState: () => ({ string: false, depth: 0 }),
    copyState: (s) => ({ string: s.string, depth: s.depth }),
    token: (stream, state) => readToken(stream, state, kinds),
    tokenTable: kTokenTags,
    languageData: { commentTokens: { line: ';' } },
  });
}

// The name token (system variable, control, constant or user variable) that covers `column`
// (from 0) of `line`, read from the line's start: {from, to, name, kind}, or null.
export function nameAt(line, column, kinds) {
  const stream = new StringStream(line, 4, 2);
  const state = { string: false, depth: 0 };
  while (!stream.eol()) {
    stream.start = stream.pos;
    const kind = readToken(stream, state, kinds);
    if (stream.pos === stream.start) stream.next();
    if (column >= stream.start && column < stream.pos) {
      if (['system', 'control', 'constant', 'user'].includes(kind))
        return { from: stream.start, to: stream.pos, name: stream.current().toLowerCase(), kind };
      return null;
    }
  }
  return null;
}

// Colours of the tokens: the PC-9801's bright palette, softened for a light page.
export const kordalHighlight = syntaxHighlighting(HighlightStyle.define([
  { tag: t.heading, color: '#7a3e9d', fontWeight: 'bold' },
  { tag: t.lineComment, color: '#6a737d', fontStyle: 'italic' },
  { tag: t.string, color: '#0a7d28' },
  { tag: t.escape, color: '#b3541e' },
  { tag: t.special(t.variableName), color: '#c0142d', fontWeight: 'bold' },
  { tag: t.standard(t.variableName), color: '#0550ae' },
  { tag: t.constant(t.variableName), color: '#8250df' },
  { tag: t.variableName, color: '#953800' },
  { tag: t.operatorKeyword, color: '#8250df' },
  { tag: t.number, color: '#0b6e6e' },
  { tag: t.keyword, color: '#cf222e', fontWeight: 'bold' },
  { tag: t.operator, color: '#24292f' },
  { tag: t.bracket, color: '#57606a' },
  { tag: t.invalid, color: '#ffffff', backgroundColor: '#cf222e' },
]));
