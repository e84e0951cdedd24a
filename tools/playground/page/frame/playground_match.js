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
