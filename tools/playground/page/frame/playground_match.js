// The playground's match screen (playground_match.html in a frame of playground.html): before
// the browser edition's module starts, the two programs the playground hands over are written
// where its command line (the frame's query) names them. Everything else is the game's own page
// code (module_page.js): the canvas, the keys, the beeper, the files.
(function () {
  'use strict';
  var match = null;
  try {
    if (window.parent !== window && typeof window.parent.k2PlaygroundMatch === 'function')
      match = window.parent.k2PlaygroundMatch();
  } catch (e) { match = null; }  // another site's frame: nothing to write
  // The game takes Tab as the PC-9801's TAB key; here Tab and Shift+Tab leave the match screen
  // for the page instead, so that the keyboard is never held in the frame. This listener runs
  // before the game's, which module_page.js adds later.
  ['keydown', 'keyup'].forEach(function (kind) {
    window.addEventListener(kind, function (e) {
      if (e.key !== 'Tab' || window.parent === window) return;
      e.preventDefault();
      e.stopImmediatePropagation();
      if (kind === 'keydown') {
        try { window.parent.k2PlaygroundLeave(e.shiftKey); } catch (err) { /* not the playground's frame */ }
      }
    }, true);
  });
  window.Module = {
    preRun: [function () {
      if (!match) return;
      match.files.forEach(function (file) {
        FS.mkdirTree(file.path.slice(0, file.path.lastIndexOf('/')));
        FS.writeFile(file.path, file.bytes);
      });
    }]
  };
})();
