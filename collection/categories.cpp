/*
 * Turns rule text into an ordered list of CategoryRule and picks a category by searching voice
 * names for the rules' words. The search itself compares exact characters: ParseCategoryRules
 * stores words in upper case and CategoryOf raises the names to match, so rules built any other
 * way need upper-case words too.
 */
#include "collection/categories.h"

#include <algorithm>

namespace korvane::collection {

namespace {

// Plain ASCII, whatever the locale. Digits count as no letter, so "PIANO" starts a word in
// "1PIANO".
bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    // The '\r' goes too, so lines ending in "\r\n" read the same as those ending in "\n".
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

std::string UpperText(std::string_view text) {
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(), Upper);
    return upper;
}

// Tries each place where the word occurs, not just the first: in "DEEP EP" the "EP" at 2 follows a
// letter, but the one at 5 follows a space and counts. Only the start is tested, so "STRING" also
// finds "STRINGS".
bool StartsAWord(const std::string& name, const std::string& word) {
    for (std::size_t at = name.find(word); at != std::string::npos; at = name.find(word, at + 1)) {
        if (at == 0 || !IsLetter(name[at - 1]))
            return true;
    }
    return false;
}

}  // namespace

std::vector<CategoryRule> ParseCategoryRules(std::string_view text) {
    std::vector<CategoryRule> rules;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // The comment is cut before the '=' is looked for, so a '=' inside a comment makes no
        // rule.
        line = Trim(line.substr(0, line.find('#')));
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        CategoryRule rule{std::string(Trim(line.substr(0, equals))), {}};
        std::string_view words = line.substr(equals + 1);
        while (true) {
            const std::size_t bar = words.find('|');
            const std::string_view word = Trim(words.substr(0, bar));
            // Empty words, as in "A||B", must be dropped: an empty word is found at position 0 of
            // every name and would match them all.
            if (!word.empty())
                rule.words.push_back(UpperText(word));
            if (bar == std::string_view::npos)
                break;
            words.remove_prefix(bar + 1);
        }
        if (!rule.category.empty() && !rule.words.empty())
            rules.push_back(std::move(rule));
    }
    return rules;
}

// The order of the rules matters: "HARPSICHORD" also starts with Guitar's "HARP", but Keys stands
// earlier and has "HARPSI".
std::string_view DefaultCategoryRules() {
    return "# Korvane's categories: \"Category = WORD|WORD\", the first rule that finds one of\n"
           "# its words at the start of a word of a voice's name (any case) gives its category.\n"
           "Keys = PIANO|EP|RHODES|WURL|CLAV|HARPSI|CELESTE|KEYS|PNO\n"
           "Organ = ORGAN|ORGN|HAMMOND|B3|CHURCH|PIPE\n"
           "Bass = BASS|BAS|SYNBASS\n"
           "Strings = STRING|STRNG|VIOLIN|CELLO|VIOLA|ORCH\n"
           "Brass = BRASS|TRUMPET|TRPT|HORN|TROMBONE|TUBA|SAX\n"
           "Wind = FLUTE|OBOE|CLARINET|BASSOON|PAN|WHISTLE|RECORDER|SHAKU\n"
           "Bell = BELL|CHIME|GLOCK|VIBE|MARIMBA|XYLO|KALIMBA|CELESTA\n"
           "Guitar = GUITAR|GTR|SITAR|KOTO|HARP|BANJO|PLUCK|LUTE\n"
           "Pad = PAD|SWEEP|CHOIR|VOICE|VOX|ATMOS|SPACE|WARM\n"
           "Lead = LEAD|SOLO|SYNC\n"
           "Percussion = DRUM|SNARE|KICK|TOM|CYMBAL|PERC|HIHAT|TIMPANI|CONGA\n"
           "Effect = FX|EFFECT|NOISE|WIND|THUNDER|BIRD|SIREN|LASER|ZAP\n";
}

std::string CategoryOf(std::span<const CategoryRule> rules, std::span<const std::string> names) {
    std::vector<std::string> upper;
    upper.reserve(names.size());
    for (const std::string& name : names)
        upper.push_back(UpperText(name));
    // Rule order outranks the order of the names: with the default rules, "SOLO" and "BASS 1"
    // together give Bass, because its rule comes before Lead.
    for (const CategoryRule& rule : rules) {
        for (const std::string& word : rule.words) {
            for (const std::string& name : upper) {
                if (StartsAWord(name, word))
                    return rule.category;
            }
        }
    }
    return {};
}

}  // namespace korvane::collection
