// What the server answers about one document, each a JSON value of the protocol. The
// positions are the client's (the Mapper's encoding).
#pragma once

#include "tools/lsp/lsp_document.hpp"

namespace k2::lsp {

// textDocument/publishDiagnostics' list: the loader's fault (or the weight beyond what loads),
// and what exploration found of this text when it has run.
json diagnostics_of(const Mapper& m);

json hover_at(const Mapper& m, Position p);
json completion_at(const Mapper& m, Position p, bool snippets);
json document_symbols(const Mapper& m);
json definition_at(const Mapper& m, Position p);
json references_at(const Mapper& m, Position p, bool include_declaration);
json folding_ranges(const Mapper& m);

// The legend the server announces, and the tokens of a document in its terms.
json semantic_tokens_legend();
json semantic_tokens(const Mapper& m);

// The weight of each line in the range that weighs anything, at the line's end.
json inlay_hints(const Mapper& m, int32_t first_line, int32_t last_line);
// The program's weight against the heaviest that loads, on its first line.
json code_lenses(const Mapper& m);

// Hover text of a system variable or constant (index into kVariableInfo).
std::string variable_markdown(size_t index);

}  // namespace k2::lsp
