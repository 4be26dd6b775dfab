#pragma once

// The 79-character boxes of the menus and of the program descriptions, drawn with the console's
// box-drawing characters. Widths count characters, so a text of 77 fills a line exactly.
void printBoxTop();
void printBoxSeparator();
void printBoxBottom();
void printBoxLine(const char* text);
void printBoxCentered(const char* text);
