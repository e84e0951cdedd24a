// "Play": the browser edition's own module (korvel2.js) in a frame (playground_match.html), at
// the game's speed on its match screen, with the two programs written to its drive and the
// match kept by the game (KORVEL2_SAVE_MATCHES) for the viewer once it ends.
const kDir = '/tmp/playground';
const kKept = kDir + '/kept';
const kOutputLines = 12;  // the last lines the game printed, kept for a message after it ends

// A file name the game's drive keeps as it is: 8 letters, digits or _ and ".kdl".
export function driveName(name) {
  const stem = String(name).replace(/\.kdl$/i, '').toLowerCase().replace(/[^a-z0-9_]/g, '').slice(0, 8);
  return (stem || 'bot') + '.kdl';
}

// The game's name of a side ({bytes, name} or {builtin}) and the file it needs, in `dir`.
function sideArgument(side, dir) {
  if (side.builtin) return { arg: '@:' + side.builtin, file: null };
  const path = `${kDir}/${dir}/${driveName(side.name)}`;
  return { arg: path, file: { path, bytes: side.bytes } };
}

export class MatchScreen {
  // frame: the iframe; onLeave(backwards) when Tab leaves it; onEnd({code, k2m, output}) when the game has ended (k2m null if none
  // was kept; output the last lines it printed).
  constructor(frame, onEnd, onLeave) {
    this.frame = frame;
    this.onEnd = onEnd;
    this.pending = null;  // what the frame takes when it starts (k2PlaygroundMatch)
    this.running = false;
    window.k2PlaygroundMatch = () => this.pending;
    // Tab in the frame (playground_match.js): the focus comes back to the page's controls.
    window.k2PlaygroundLeave = (backwards) => onLeave(backwards);
  }

  // Starts a match: left and right are {name, bytes} (a program's file) or {builtin: 'hard_5'};
  // seed a number.
  start({ left, right, seed }) {
    const l = sideArgument(left, 'l'), r = sideArgument(right, 'r');
    const config = { path: kDir + '/play.cfg', bytes: new Uint8Array(0) };  // the game's defaults
    this.pending = { files: [l.file, r.file, config].filter(Boolean) };
    // The game's command line: the left player first; s+ starts the match at once.
    const args = [l.arg, r.arg, '-c' + config.path, '-s+'];
    const query = new URLSearchParams();
    query.set('args', args.join(' '));
    query.set('seed', String(seed));
    query.set('save_matches', kKept);
    this.running = true;
    this.frame.onload = () => this.attach();
    this.frame.src = 'playground_match.html?' + query.toString().replace(/\+/g, '%20');
  }

  attach() {
    const game = this.frame.contentWindow && this.frame.contentWindow.korvel2;
    if (!game) return;
    // The frame is seldom a whole multiple of 640 x 400: the picture fills it (one smooth step).
    game.setScale('fit', null);
    this.output = [];
    game.on('output', (line) => {
      this.output.push(line.text);
      if (this.output.length > kOutputLines) this.output.shift();
    });
    game.on('exit', (code) => this.ended(code));
    this.focus();
  }

  ended(code) {
    if (!this.running) return;
    this.running = false;
    let k2m = null;
    try {
      const fs = this.frame.contentWindow.FS;
      const names = fs.readdir(kKept).filter((n) => /\.k2m$/.test(n)).sort();
      if (names.length) k2m = fs.readFile(kKept + '/' + names[names.length - 1]);
    } catch (e) { k2m = null; }
    this.onEnd({ code, k2m, output: (this.output || []).filter((line) => line.trim() !== '') });
  }

  focus() {
    try {
      this.frame.focus();
      this.frame.contentWindow.document.getElementById('screen').focus();
    } catch (e) { /* not loaded yet */ }
  }

  // Ends the match in progress: the frame's module goes with its page.
  stop() {
    this.running = false;
    this.frame.onload = null;
    this.frame.src = 'about:blank';
  }
}
