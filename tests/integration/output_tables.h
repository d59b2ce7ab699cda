// Reading the programs' text tables in the end-to-end tests.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

inline std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every line of a table that holds only numbers, as a row; header and comment lines
// (which start with text or '#') are left out.
inline std::vector<std::vector<double>> numericRows(const std::string& path) {
    std::istringstream in(readFile(path));
    std::string line;
    std::vector<std::vector<double>> rows;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::vector<double> row;
        double v;
        while (fields >> v) row.push_back(v);
        if (!row.empty() && fields.eof()) rows.push_back(row);
    }
    return rows;
}
