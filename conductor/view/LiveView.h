#pragma once

#include <memory>
#include <optional>
#include <string>

#include "shell/NetworkAddress.h"

class CommandLine;
class Leads;

// conductor --view [ADDRESS:]PORT: a page in the browser that shows the take as it happens,
// served with its WebSocket on the loopback address unless another is given. A program-wide
// object, built before the leads, so that its feed outlives their last word.
class LiveView {
  public:
    LiveView();
    ~LiveView();

    void addOptions(CommandLine& line);
    // Starts serving when asked and makes the view hear the performance beside the leads; says
    // where the page is. False after one line on the error stream saying what to do.
    bool start(const std::string& program, Leads& leads);

  private:
    struct Parts;

    std::optional<NetworkAddress> place;
    std::unique_ptr<Parts> parts;
};
