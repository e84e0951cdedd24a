// The module's start under Node (node/korvel2.js): the engine tests run it like the native
// program, with the process's arguments, environment and files (NODERAWFS). The program's
// directory is the script's own, where the build puts KORVEL2.dat and KORVEL2.fnt.
Module['korvel2ProgramPath'] = require('path').join(__dirname, 'korvel2');
Module['preRun'] = (Module['preRun'] || []).concat([function () {
  for (const name of Object.keys(process.env)) ENV[name] = process.env[name];
}]);
// A directory's listing (getdents) looks each listed name up again; a file that went in between
// (another process's, in a busy /tmp) would fail the whole listing. It is listed as a plain
// file, which any later use finds gone, as the native listing would have it.
Module['preRun'].push(function () {
  const lookup = NODERAWFS.lookup;
  NODERAWFS.lookup = function (parent, name) {
    try {
      return lookup(parent, name);
    } catch (e) {
      if (!e || e.code !== 'ENOENT') throw e;
      return { id: 0, mode: 0o100644, node_ops: NODERAWFS, path: parent.path + '/' + name };
    }
  };
});
