/*
 * Turns a text file of rules into calls on the caller's addRule, and checks the whole numbers
 * inside a rule. Success is an empty string in both directions: load stops at the first non-empty
 * answer and prints it with the path and line number. Rules added before that line stay added.
 */
#include "shell/RuleFile.h"

#include <fstream>
#include <iostream>

std::string RuleFile::readWhole(const std::string& word, const char* what, int low, int high,
                                int& value) {
    std::size_t used = 0;
    try {
        value = std::stoi(word, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    // stoi stops at the first character it can't use, so "12x" leaves used at 2 of 3.
    if (word.empty() || used != word.size() || value < low || value > high) {
        return std::string(what) + " must be a number from " + std::to_string(low) + " to " +
               std::to_string(high) + ", not \"" + word + "\"";
    }
    return "";
}

bool RuleFile::load(const std::string& path, const std::string& kind, const std::string& program,
                    const std::function<std::string(const std::string&)>& addRule) {
    std::ifstream file(path);
    if (!file) {
        std::cerr << program << ": cannot read the " << kind << " " << path << std::endl;
        return false;
    }
    int number = 0;
    for (std::string line; std::getline(file, line);) {
        ++number;
        const std::size_t start = line.find_first_not_of(" \t\r");
        if (start == std::string::npos || line[start] == '#') {
            continue;
        }
        const std::string error = addRule(line);
        if (!error.empty()) {
            std::cerr << program << ": " << path << " line " << number << ": " << error << "; see "
                      << program << " --help" << std::endl;
            return false;
        }
    }
    return true;
}
