// Tokenises every example and built-in opponent with the kordal TextMate grammar, through the
// tokenizer VS Code uses (vscode-textmate on vscode-oniguruma), and compares the scopes with the
// golden files in golden/: one line per token that has a scope of its own, "line: text scope"
// (the text of a number, a comment or a string left out).
// With --update the golden files are written instead. Exit code 0 when every file agrees.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { createRequire } from 'node:module';
import oniguruma from 'vscode-oniguruma';
import textmate from 'vscode-textmate';

const here = path.dirname(fileURLToPath(import.meta.url));
const top = path.resolve(here, '../..');
const golden = path.join(here, 'golden');
const update = process.argv.includes('--update');

const require = createRequire(import.meta.url);
const wasm = fs.readFileSync(path.join(path.dirname(require.resolve('vscode-oniguruma')), 'onig.wasm'));
await oniguruma.loadWASM(wasm.buffer.slice(wasm.byteOffset, wasm.byteOffset + wasm.byteLength));

const registry = new textmate.Registry({
  onigLib: Promise.resolve({
    createOnigScanner: (patterns) => new oniguruma.OnigScanner(patterns),
    createOnigString: (s) => new oniguruma.OnigString(s),
  }),
  loadGrammar: async (scopeName) => {
    if (scopeName !== 'source.kordal') return null;
    const file = path.join(top, 'editors/textmate/kordal.tmLanguage.json');
    return textmate.parseRawGrammar(fs.readFileSync(file, 'utf8'), file);
  },
});
const grammar = await registry.loadGrammar('source.kordal');

// The game's files are Shift-JIS; VS Code opens them so with the extension's settings.
const decoder = new TextDecoder('shift_jis');

function scopesOf(text) {
  const out = [];
  let stack = textmate.INITIAL;
  text.split(/\r?\n/).forEach((line, i) => {
    const result = grammar.tokenizeLine(line, stack);
    for (const token of result.tokens) {
      const scope = token.scopes[token.scopes.length - 1];
      const piece = line.slice(token.startIndex, token.endIndex);
      if (scope === 'source.kordal' || piece.trim() === '') continue;
      // Numbers, comments and texts stand for their kind only, so that tuning a bot's numbers or
      // rewording its comments leaves its golden file as it was.
      const plain = /^(constant\.numeric|comment\.line\.(semicolon|double-slash)|string\.quoted)/.test(scope);
      const shown = plain ? '…' : piece.trim();
      out.push(`${i + 1}: ${shown} ${scope.replace(/\.kordal$/, '')}`);
    }
    stack = result.ruleStack;
  });
  return out.join('\n') + '\n';
}

const programs = [];
for (const folder of ['examples', 'assets/opponents']) {
  for (const name of fs.readdirSync(path.join(top, folder)).sort()) {
    if (name.endsWith('.kdl')) programs.push(path.join(folder, name));
  }
}

let failed = 0;
if (update) fs.mkdirSync(golden, { recursive: true });
for (const program of programs) {
  const scopes = scopesOf(decoder.decode(fs.readFileSync(path.join(top, program))));
  const file = path.join(golden, program.replace(/[/]/g, '_') + '.scopes');
  if (update) {
    fs.writeFileSync(file, scopes);
    continue;
  }
  const expected = fs.existsSync(file) ? fs.readFileSync(file, 'utf8') : '';
  if (scopes === expected) continue;
  failed++;
  const a = expected.split('\n'), b = scopes.split('\n');
  let k = 0;
  while (k < a.length && a[k] === b[k]) k++;
  console.log(`${program}: differs from ${path.relative(top, file)} at token ${k + 1}: expected "${a[k] ?? ''}", got "${b[k] ?? ''}"`);
}
if (failed > 0) {
  console.log('After a change to the grammar or to one of these programs, look at the differences and write the');
  console.log('golden files again: node editors/tests/textmate_test.mjs --update');
}
console.log(update ? `${programs.length} golden files written` : `${programs.length - failed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
