// The module's start under Node (node/korvel2.js): the engine tests run it like the native
// program, with the process's arguments, environment and files (NODERAWFS). The program's
// directory is the script's own, where the build puts KORVEL2.dat and KORVEL2.fnt.
Module['korvel2ProgramPath'] = require('path').join(__dirname, 'korvel2');
// The host's sleep (host_sleep_web.cpp): this edition has no page to yield to and is linked
// without Asyncify, so a wait blocks the thread as the native program's does.
const sleepCell = new Int32Array(new SharedArrayBuffer(4));
Module['korvel2BlockingSleep'] = function (ms) { Atomics.wait(sleepCell, 0, 0, ms); };
Module['preRun'] = (Module['preRun'] || []).concat([function () {
  for (const name of Object.keys(process.env)) ENV[name] = process.env[name];
}]);
// A directory's listing (getdents) looks each listed name up again; a file that went in between
// (another process's, in a busy /tmp) would end the listing there, and the names after it would
// be missing: a long name among them then has no alias, and the program cannot find its own
// folder. Such a name is listed as a plain file, which any later use finds gone, as the native
// listing would have it. The lookup to wrap is FS.lookup: at load, emscripten copied
// NODERAWFS's functions into FS (each wrapped to turn Node's errors into errno), and getdents
// reaches the copy, never NODERAWFS.lookup itself.
Module['preRun'].push(function () {
  const lookup = FS.lookup;
  FS.lookup = function (parent, name) {
    try {
      return lookup(parent, name);
    } catch (e) {
      if (!(e instanceof FS.ErrnoError) || e.errno !== ERRNO_CODES.ENOENT) throw e;
      return { id: 0, mode: 0o100644, node_ops: NODERAWFS, path: parent.path + '/' + name };
    }
  };
});
// The C library writes a stream's buffer and the new bytes as one writev whose first part is
// often empty; each part becomes a write of Node's, and an empty one would still cost a system
// call (half of all the writes of a match's console output). Writing nothing changes nothing.
Module['preRun'].push(function () {
  const write = FS.write;
  FS.write = function (stream, buffer, offset, length, position, canOwn) {
    return length === 0 ? 0 : write(stream, buffer, offset, length, position, canOwn);
  };
});
