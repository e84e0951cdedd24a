// A watcher of program runs, for tools that stop inside a run (the debugger). The interpreter
// calls it only when one is set in ctx.programs.run.observer; a run with none set does exactly
// what it does without this file. Its calls see the run as it stands: the current player, the
// position of the statement about to run, the nest level and the variables.
//
// Statements are seen only through the byte reader: a tool that wants before_statement sets
// ctx.programs.reader to ProgramReader::bytes (the decoded form runs whole statements at once).
#pragma once

#include "kordal/program_slot.hpp"

namespace k2 {

struct Context;

class RunObserver {
public:
    virtual ~RunObserver() = default;
    // At the start of a run, with the system variables and constants loaded for it, before its
    // first statement (either reader).
    virtual void before_run(Context&) {}
    // Before each statement of a run: ctx.programs.run.position is the statement's first byte.
    virtual void before_statement(Context& ctx) = 0;
    // After a run, with the system-variable table as the run left it and the controls taken.
    virtual void after_run(Context& ctx) = 0;
    // When an error is raised, before it is reported and the process ends: the position is the
    // faulty byte. Returning lets the report and the ending go on; throwing abandons them.
    virtual void on_error(Context& ctx, KordalMessage message) = 0;
};

}  // namespace k2
