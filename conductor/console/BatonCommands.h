#pragma once

// The baton interface's key read. Its shell commands test and adjust the baton, choose the
// ports, switch the traces and print the menus; B, P and Q are the main loop's own keys; every
// other key goes to the program.
int readShellKey();
void printCommandMenu();
void printMoreCommands();
