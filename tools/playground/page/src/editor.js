// The program editor: CodeMirror 6 with kordal's highlighting, the check's findings as marks
// under the lines (and in the lint gutter and panel), hover help and completion of the names
// from the engine's table, and one document per tab.
import { EditorState, Compartment, StateField, StateEffect, RangeSetBuilder } from '@codemirror/state';
import { EditorView, keymap, lineNumbers, highlightActiveLine, highlightActiveLineGutter, drawSelection,
         Decoration, WidgetType, hoverTooltip } from '@codemirror/view';
import { defaultKeymap, history, historyKeymap } from '@codemirror/commands';
import { searchKeymap, highlightSelectionMatches } from '@codemirror/search';
import { autocompletion, completionKeymap } from '@codemirror/autocomplete';
import { setDiagnostics, lintGutter, lintKeymap } from '@codemirror/lint';
import { bracketMatching } from '@codemirror/language';
import { kordalLanguage, kordalHighlight, nameAt, nameKinds } from './kordal_language.js';

// --- The check's findings under their lines ----------------------------------------------------

class ProblemWidget extends WidgetType {
  constructor(problems) { super(); this.problems = problems; }
  eq(other) { return JSON.stringify(other.problems) === JSON.stringify(this.problems); }
  toDOM() {
    const box = document.createElement('div');
    for (const p of this.problems) {
      const row = document.createElement('div');
      row.className = 'cm-problem ' + p.severity;
      row.textContent = `${p.severity} ${p.line}:${p.column}: ${p.message}`;
      if (p.english && p.english !== p.message) {
        const english = document.createElement('span');
        english.className = 'english';
        english.textContent = ' — ' + p.english;
        row.appendChild(english);
      }
      if (p.state) row.appendChild(document.createTextNode('\n  state: ' + p.state));
      box.appendChild(row);
    }
    return box;
  }
  ignoreEvent() { return false; }
}

const setProblems = StateEffect.define();
const problemField = StateField.define({
  create: () => Decoration.none,
  update(decorations, tr) {
    decorations = decorations.map(tr.changes);
    for (const effect of tr.effects) if (effect.is(setProblems)) decorations = problemDecorations(tr.state.doc, effect.value);
    return decorations;
  },
  provide: (field) => EditorView.decorations.from(field),
});

function problemDecorations(doc, problems) {
  const byLine = new Map();
  for (const p of problems) {
    const line = Math.min(Math.max(1, p.line), doc.lines);
    if (!byLine.has(line)) byLine.set(line, []);
    byLine.get(line).push(p);
  }
  const builder = new RangeSetBuilder();
  for (const line of [...byLine.keys()].sort((a, b) => a - b)) {
    builder.add(doc.line(line).to, doc.line(line).to,
                Decoration.widget({ widget: new ProblemWidget(byLine.get(line)), block: true, side: 1 }));
  }
  return builder.finish();
}

// A finding's range in the document: line and columns from 1, the end column past its last
// character; a finding without a width covers one character (or the line's end).
export function problemRange(doc, p) {
  const line = doc.line(Math.min(Math.max(1, p.line || 1), doc.lines));
  const from = Math.min(line.from + Math.max(0, (p.column || 1) - 1), line.to);
  let to = Math.min(line.from + Math.max(0, (p.end_column || 0) - 1), line.to);
  if (to <= from) to = Math.min(from + 1, line.to);
  return { from, to };
}

// --- Hover and completion from the engine's table ----------------------------------------------

function hoverFor(table) {
  return hoverTooltip((view, pos) => {
    const line = view.state.doc.lineAt(pos);
    const found = nameAt(line.text, pos - line.from, table.kinds);
    if (!found) return null;
    const row = table.byName.get(found.name);
    const text = row ? row.doc : userVariableDoc(found.name);
    if (!text) return null;
    return {
      pos: line.from + found.from, end: line.from + found.to, above: true,
      create() {
        const dom = document.createElement('div');
        dom.className = 'k2-hover';
        const name = document.createElement('strong');
        name.textContent = found.name;
        dom.append(name, document.createTextNode('  ' + text));
        return { dom };
      },
    };
  });
}

function userVariableDoc(name) {
  const m = /^([xyzw])([0-9]+)$/.exec(name);
  if (!m) return null;
  return Number(m[2]) <= 19 ? `a user variable of the program, kept from run to run; 0 at the start of the game`
                            : `not a variable: user variables are ${m[1]}0 to ${m[1]}19`;
}

function completionsFor(table) {
  const options = table.variables.map((v) => ({
    label: v.name, type: v.kind === 'constant' ? 'constant' : 'variable',
    detail: v.meaning || v.kind, info: v.doc,
  }));
  for (const letter of 'xyzw')
    for (let i = 0; i < 20; ++i) options.push({ label: letter + i, type: 'variable', detail: 'user variable', boost: -1 });
  return (context) => {
    const word = context.matchBefore(/[a-z][a-z0-9]?$/i);
    if (!word && !context.explicit) return null;
    return { from: word ? word.from : context.pos, options, validFor: /^[a-z][a-z0-9]?$/i };
  };
}

// --- The editor -----------------------------------------------------------------------------

export class BotEditor {
  // parent: the element; onChange(tab) after a tab's text changed.
  constructor(parent, onChange) {
    this.onChange = onChange;
    this.language = new Compartment();
    this.help = new Compartment();
    this.table = null;
    this.tabs = [];      // {id, name, state, version, problems}
    this.current = null;
    this.view = new EditorView({ parent, state: this.makeState('') });
  }

  extensions() {
    return [
      lineNumbers(), highlightActiveLineGutter(), highlightActiveLine(), drawSelection(), history(),
      bracketMatching(), highlightSelectionMatches(), lintGutter(), problemField, kordalHighlight, EditorView.lineWrapping,
      this.language.of(this.table ? kordalLanguage(this.table.kinds) : []),
      this.help.of(this.table ? [hoverFor(this.table), autocompletion({ override: [completionsFor(this.table)] })] : []),
      keymap.of([...completionKeymap, ...lintKeymap, ...searchKeymap, ...historyKeymap, ...defaultKeymap]),
      EditorView.contentAttributes.of({ 'aria-label': 'kordal program', spellcheck: 'false', autocapitalize: 'off' }),
      EditorView.updateListener.of((update) => {
        if (update.docChanged && this.current) {
          this.current.state = update.state;
          this.current.version++;
          this.onChange(this.current);
        }
      }),
    ];
  }

  makeState(text) {
    return EditorState.create({ doc: text, extensions: this.extensions() });
  }

  // The engine's table of names: highlighting, hover and completion follow it.
  setTable(variables) {
    const byName = new Map(variables.map((v) => [v.name.toLowerCase(), v]));
    this.table = { variables, byName, kinds: nameKinds(variables) };
    const effects = [this.language.reconfigure(kordalLanguage(this.table.kinds)),
                     this.help.reconfigure([hoverFor(this.table), autocompletion({ override: [completionsFor(this.table)] })])];
    for (const tab of this.tabs) {
      if (tab === this.current) this.view.dispatch({ effects });
      else tab.state = tab.state.update({ effects }).state;
    }
    if (this.current) this.current.state = this.view.state;
  }

  addTab(name, text) {
    const tab = { id: 'tab' + Math.random().toString(36).slice(2, 9), name, state: this.makeState(text), version: 1, problems: [] };
    this.tabs.push(tab);
    return tab;
  }

  select(tab) {
    if (this.current) this.current.state = this.view.state;
    this.current = tab;
    this.view.setState(tab.state);
    this.applyProblems(tab);
  }

  removeTab(tab) {
    this.tabs = this.tabs.filter((t) => t !== tab);
  }

  text(tab = this.current) {
    return (tab === this.current ? this.view.state : tab.state).doc.toString();
  }

  setText(tab, text) {
    if (tab === this.current) {
      this.view.dispatch({ changes: { from: 0, to: this.view.state.doc.length, insert: text } });
    } else {
      tab.state = tab.state.update({ changes: { from: 0, to: tab.state.doc.length, insert: text } }).state;
      tab.version++;
      this.onChange(tab);
    }
  }

  // The check's findings for `tab` at `version` (older ones are dropped).
  setProblems(tab, version, problems) {
    if (version !== tab.version) return false;
    tab.problems = problems;
    if (tab === this.current) this.applyProblems(tab);
    return true;
  }

  applyProblems(tab) {
    const doc = this.view.state.doc;
    const diagnostics = tab.problems.map((p) => ({
      ...problemRange(doc, p), severity: p.severity === 'info' ? 'info' : p.severity,
      message: p.english && p.english !== p.message ? `${p.message} — ${p.english}` : p.message, source: p.kind || 'check',
    }));
    this.view.dispatch(setDiagnostics(this.view.state, diagnostics));
    this.view.dispatch({ effects: setProblems.of(tab.problems) });
  }

  // Puts the cursor on a finding and the focus in the editor.
  reveal(p) {
    const { from } = problemRange(this.view.state.doc, p);
    this.view.dispatch({ selection: { anchor: from }, scrollIntoView: true });
    this.view.focus();
  }

  focus() { this.view.focus(); }
}
