// Damaged match files: a good file with one edit each, every one refused with its message.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "match/match_file.hpp"

namespace k2test {

// One edit of a good match file: the first `from` becomes `to`; reading the result must fail
// with an error whose text holds `message`.
struct MatchEdit {
    const char* name;
    std::string from, to;
    const char* message;
};

inline void expect_each_edit_refused(const std::string& good, const std::vector<MatchEdit>& edits) {
    for (const MatchEdit& edit : edits) {
        SCOPED_TRACE(edit.name);
        std::string text = good;
        const size_t at = text.find(edit.from);
        ASSERT_NE(at, std::string::npos) << edit.from;
        text.replace(at, edit.from.size(), edit.to);
        try {
            k2::read_match_file(text);
            ADD_FAILURE() << "read";
        } catch (const k2::MatchFileError& e) {
            EXPECT_NE(std::string(e.what()).find(edit.message), std::string::npos) << e.what();
        }
    }
}

}  // namespace k2test
