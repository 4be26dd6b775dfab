#include "shell/PortCommand.h"

#include <iostream>

void PortCommand::run() const {
    std::cout << currentText << device() << std::endl;
    assign(dialog());
    std::cout << changedText << device() << std::endl;
}
