#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What leads the loudness, as the performer names it on a command line (conductor --dynamics,
// scorec --dynamics): the words for the Dynamics values a DynamicsSet carries.
class DynamicsChoice {
  public:
    static constexpr const char* kWords = "strike|height|dial";

    // The Dynamics that `word` names, or none.
    static std::optional<int> named(const std::string& word);
    // "--dynamics takes strike, height or dial, not WORD"
    static std::string refusal(const std::string& word);
    // A DynamicsSet of `dynamics` put before the first event of `score`, where the score starts.
    static void startScoreWith(int dynamics, std::vector<std::uint8_t>& score);
};
