#pragma once

class BatonLink;

// One redraw of the buf register line, then a request for fresh register values, which the
// next redraw shows. The line is never ended, so each redraw overwrites the last.
void printBufDisplay(BatonLink& link);

// One redraw of the newest stick positions and dial values, on the same console line.
void printPositionDisplay(BatonLink& link);
