// Categories from voice names, by a small rule file the user may edit: one rule a line,
// "Keys = PIANO|EP|RHODES", the first rule whose word starts a word of a name giving the
// category. '#' begins a comment.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::collection {

struct CategoryRule {
    std::string category;
    std::vector<std::string> words;  // upper case
};

// The rules a file's text gives; lines that are no rule are passed over.
std::vector<CategoryRule> ParseCategoryRules(std::string_view text);

// The text of the rule file Korvane writes when there is none.
std::string_view DefaultCategoryRules();

// The category of a voice with these names: the first rule (in file order) one of whose
// words starts a word of one of the names, compared without case; empty when none does. A
// word of a name starts at its beginning or after a character that is no letter, so "EP"
// finds "EP 1" and "E.PIANO" finds "PIANO", but "DEEP" has no "EP".
std::string CategoryOf(std::span<const CategoryRule> rules, std::span<const std::string> names);

}  // namespace korvane::collection
