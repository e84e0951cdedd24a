// After a match: the timeline of its rounds, the game's replay viewer on a round with a tick
// slider, what each program marked (?@, ??) and printed (?) at the tick shown, and the trace of
// chosen variables as small line charts under the field. Every picture and series comes from
// the engine's worker, which holds the match recorded or opened last.
const kTicksPerSecond = 56.42 / 2;  // the game's pace at wait_time 2: a tick every two retraces

export class MatchViewer {
  constructor(engine, elements, onError) {
    this.engine = engine;
    this.el = elements;
    this.onError = onError;
    this.match = null;
    this.round = 0;
    this.ticks = 0;
    this.tick = 0;
    this.playing = false;
    this.wanted = null;      // the tick to draw once the one being drawn is done
    this.drawing = false;
    this.series = null;      // {name: [value per tick]}
    this.context = elements.canvas.getContext('2d', { alpha: false });
    this.image = this.context.createImageData(640, 400);

    elements.tick.addEventListener('input', () => this.show(Number(elements.tick.value)));
    elements.play.addEventListener('click', () => this.togglePlay());
    elements.start.addEventListener('click', () => this.show(0));
    elements.back.addEventListener('click', () => this.show(this.tick - 1));
    elements.on.addEventListener('click', () => this.show(this.tick + 1));
    elements.canvas.tabIndex = 0;
    elements.canvas.addEventListener('keydown', (e) => this.key(e));
    elements.traceDraw.addEventListener('click', () => this.drawTrace());
    elements.traceVars.addEventListener('keydown', (e) => { if (e.key === 'Enter') { e.preventDefault(); this.drawTrace(); } });
    new ResizeObserver(() => this.drawCharts()).observe(elements.charts);
  }

  // A match description ({rounds, sides, ...}) that the engine has just recorded or opened.
  async load(match) {
    this.stopPlaying();
    this.match = match;
    const list = this.el.timeline;
    list.textContent = '';
    for (const r of match.rounds) {
      const item = document.createElement('li');
      const button = document.createElement('button');
      button.type = 'button';
      button.className = r.winner === 'left' || r.winner === 'right' ? r.winner : 'none';
      button.dataset.round = r.round;
      const score = r.left_goals === undefined ? '' : ` ${r.left_goals}-${r.right_goals}`;
      button.textContent = `${r.round}: ${roundWinner(r, match)} ${r.ticks} ticks${score}`;
      button.setAttribute('aria-pressed', 'false');
      button.addEventListener('click', () => this.openRound(r.round));
      item.appendChild(button);
      list.appendChild(item);
    }
    if (match.rounds.length) await this.openRound(match.rounds[0].round);
  }

  async openRound(round) {
    this.stopPlaying();
    const r = this.match.rounds.find((x) => x.round === round);
    if (!r) return;
    this.round = round;
    this.ticks = r.ticks;
    for (const b of this.el.timeline.querySelectorAll('button')) b.setAttribute('aria-pressed', String(Number(b.dataset.round) === round));
    this.el.tick.max = String(Math.max(0, r.ticks - 1));
    this.el.tick.setAttribute('aria-valuetext', '');
    this.series = null;
    await this.show(0);
    await this.drawTrace();
  }

  // Draws tick `tick` of the round; a request while one is drawn waits for it (the last wins).
  async show(tick) {
    if (!this.match) return;
    tick = Math.max(0, Math.min(this.ticks - 1, tick));
    this.tick = tick;
    this.el.tick.value = String(tick);
    this.el.label.value = `round ${this.round}, tick ${tick} of ${this.ticks}`;
    this.el.tick.setAttribute('aria-valuetext', this.el.label.value);
    this.drawCharts();
    if (this.drawing) { this.wanted = tick; return; }
    this.drawing = true;
    try {
      let next = tick;
      while (next !== null) {
        this.wanted = null;
        const reply = await this.engine.request('frame', { round: this.round, tick: next });
        this.image.data.set(reply.rgba);
        this.context.putImageData(this.image, 0, 0);
        this.el.canvas.dataset.shown = `${this.round}:${next}`;
        this.el.notesLeft.textContent = notes(reply.marks.left, reply.prints.left);
        this.el.notesRight.textContent = notes(reply.marks.right, reply.prints.right);
        next = this.wanted;
      }
    } catch (e) {
      this.stopPlaying();
      this.onError(e.message);
    } finally {
      this.drawing = false;
    }
  }

  key(e) {
    const steps = { ArrowRight: 1, ArrowLeft: -1, PageDown: 50, PageUp: -50 };
    if (e.key in steps) this.show(this.tick + steps[e.key]);
    else if (e.key === 'Home') this.show(0);
    else if (e.key === 'End') this.show(this.ticks - 1);
    else if (e.key === ' ') this.togglePlay();
    else return;
    e.preventDefault();
  }

  togglePlay() {
    if (this.playing) { this.stopPlaying(); return; }
    if (!this.match) return;
    if (this.tick >= this.ticks - 1) this.show(0);
    this.playing = true;
    this.el.play.textContent = 'Pause';
    let last = performance.now();
    const step = (now) => {
      if (!this.playing) return;
      const due = Math.floor((now - last) * kTicksPerSecond / 1000);
      if (due > 0 && !this.drawing) {
        last = now;
        if (this.tick >= this.ticks - 1) { this.stopPlaying(); return; }
        this.show(this.tick + due);
      }
      requestAnimationFrame(step);
    };
    requestAnimationFrame(step);
  }

  stopPlaying() {
    this.playing = false;
    this.el.play.textContent = 'Play';
  }

  // The trace of the variables named in the field ("left.bx, right.x0" or "bx" for both sides).
  async drawTrace() {
    if (!this.match) return;
    const names = this.el.traceVars.value.split(/[\s,]+/).filter(Boolean);
    this.el.charts.textContent = '';
    this.series = null;
    if (!names.length) return;
    const variables = [...new Set(names.map((n) => n.replace(/^(left|right)\./i, '').toLowerCase()))];
    try {
      const reply = await this.engine.request('trace', { round: this.round, variables });
      const wanted = names.flatMap((n) => /^(left|right)\./i.test(n) ? [n.toLowerCase()] : ['left.' + n.toLowerCase(), 'right.' + n.toLowerCase()]);
      this.series = {};
      for (const name of wanted) if (reply.series[name]) this.series[name] = reply.series[name];
      for (const name of Object.keys(this.series)) {
        const row = document.createElement('div');
        row.className = 'chart';
        const label = document.createElement('span');
        label.className = 'name';
        label.textContent = name;
        const canvas = document.createElement('canvas');
        canvas.dataset.name = name;
        canvas.setAttribute('role', 'img');
        row.append(label, canvas);
        this.el.charts.appendChild(row);
      }
      this.drawCharts();
    } catch (e) {
      this.onError(e.message);
    }
  }

  drawCharts() {
    if (!this.series) return;
    for (const canvas of this.el.charts.querySelectorAll('canvas')) {
      const values = this.series[canvas.dataset.name];
      if (!values) continue;
      const ratio = window.devicePixelRatio || 1;
      canvas.width = Math.max(1, Math.round(canvas.clientWidth * ratio));
      canvas.height = Math.max(1, Math.round(canvas.clientHeight * ratio));
      drawChart(canvas, values, this.tick, canvas.dataset.name.startsWith('left') ? '#ffff55' : '#ff5555');
      const at = values[Math.min(this.tick, values.length - 1)];
      canvas.setAttribute('aria-label', `${canvas.dataset.name} over the round, ${at} at tick ${this.tick}`);
      canvas.previousSibling.textContent = `${canvas.dataset.name} = ${at}`;
    }
  }

  clear() {
    this.stopPlaying();
    this.match = null;
    this.series = null;
  }
}

function roundWinner(r, match) {
  if (r.winner === 'left' || r.winner === 'right') {
    const side = match.sides && match.sides[r.winner];
    return (side && side.name ? side.name : r.winner) + ' scored,';
  }
  return (r.result || 'no goal') + ',';
}

// What a side marked and printed at a tick, as text.
function notes(marks, printed) {
  const lines = [];
  // A mark without a colour of its own is drawn in its side's colour.
  if (marks && marks.length) lines.push('marks: ' + marks.map((m) => `(${m.x}, ${m.y})${m.colour >= 0 ? ` colour ${m.colour}` : ''}`).join(', '));
  if (printed) lines.push(printed);
  return lines.join('\n') || '(nothing this tick)';
}

// One series as a line over the round, with the tick shown as a vertical line.
function drawChart(canvas, values, tick, colour) {
  const g = canvas.getContext('2d');
  const w = canvas.width, h = canvas.height, pad = 4;
  g.fillStyle = '#000';
  g.fillRect(0, 0, w, h);
  if (!values.length) return;
  let low = Math.min(...values), high = Math.max(...values);
  if (low === high) { low -= 1; high += 1; }
  const x = (i) => values.length === 1 ? w / 2 : (i / (values.length - 1)) * (w - 1);
  const y = (v) => pad + (high - v) / (high - low) * (h - 2 * pad);
  if (low < 0 && high > 0) {
    g.strokeStyle = '#444';
    g.beginPath(); g.moveTo(0, y(0)); g.lineTo(w, y(0)); g.stroke();
  }
  g.strokeStyle = colour;
  g.lineWidth = Math.max(1, (window.devicePixelRatio || 1));
  g.beginPath();
  values.forEach((v, i) => (i ? g.lineTo(x(i), y(v)) : g.moveTo(x(i), y(v))));
  g.stroke();
  g.strokeStyle = '#55ffff';
  g.beginPath(); g.moveTo(x(Math.min(tick, values.length - 1)), 0); g.lineTo(x(Math.min(tick, values.length - 1)), h); g.stroke();
  g.fillStyle = '#aaa';
  g.font = `${10 * (window.devicePixelRatio || 1)}px monospace`;
  g.fillText(String(high), 2, 10 * (window.devicePixelRatio || 1));
  g.fillText(String(low), 2, h - 2);
}
