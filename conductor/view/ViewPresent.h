#pragma once

#include <deque>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "conductor/view/ViewFeed.h"

// The performance as the view's thread knows it: each event taken from the feed moves it on and
// is said to the browsers as a JSON object; a browser that comes, or that fell behind, is sent
// the whole of it at once, and goes on from there.
class ViewPresent {
  public:
    // Applies the event and returns what the browsers are sent of it.
    std::string apply(ViewEvent& event);
    // Everything a page needs to draw the take so far.
    std::string snapshot() const;

  private:
    static nlohmann::json pieceJson(const ViewPiece& piece);
    static nlohmann::json beatJson(const Lead::Beat& beat, double at);
    static nlohmann::json strikeJson(const Lead::Strike& strike, const Lead::Sticks& sticks,
                                     double at);
    static nlohmann::json sticksJson(const Lead::Sticks& sticks);
    static nlohmann::json loudnessJson(const Lead::Loudness& loudness);
    static nlohmann::json rigJson(const Lead::Rig& rig);
    nlohmann::json said(const ViewEvent& event) const;

    std::unique_ptr<ViewPiece> piece;
    // The beats of the take since its piece started, and the last strikes, as they were said.
    std::vector<nlohmann::json> beats;
    std::deque<nlohmann::json> strikes;
    bool playing = false;
    Lead::Sticks sticks;
    Lead::PlayerState state = Lead::PlayerState::Stopped;
    Lead::Loudness loudness;
    Lead::Rig rig;
};
