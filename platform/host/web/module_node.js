// The module's start under Node (node/korvel2.js): the engine tests run it like the native
// program, with the process's arguments, environment and files (NODERAWFS). The program's
// directory is the script's own, where the build puts KORVEL2.dat and KORVEL2.fnt.
Module['korvel2ProgramPath'] = require('path').join(__dirname, 'korvel2');
Module['preRun'] = (Module['preRun'] || []).concat([function () {
  for (const name of Object.keys(process.env)) ENV[name] = process.env[name];
}]);
