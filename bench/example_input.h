// The input.dat of a bundled example, read and edited for the solver benchmarks.
#pragma once

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

inline std::string readText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Sets key=value in the text of an input.dat. Only the first line of a key counts, so an
// existing line is rewritten in place; a missing key goes in front.
inline std::string setKey(const std::string& input, const std::string& key, const std::string& value) {
    const std::regex line("(^|\n)" + key + "=[^\n]*");
    std::smatch match;
    if (!std::regex_search(input, match, line)) return key + "=" + value + "\n" + input;
    return match.prefix().str() + match[1].str() + key + "=" + value + match.suffix().str();
}
