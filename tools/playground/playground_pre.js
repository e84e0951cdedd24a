// The playground engine's start: its program directory is /k2, where the build embedded the
// data file, the font and the examples.
Module['korvel2ProgramPath'] = '/k2/korvel2';
