#pragma once
// The program's own hold on its message loop: letting pending window messages run, and ending the program
// from inside the login.

// Lets pending window messages run (a long step repaints and keeps the status box up to date).
void ProcessMessages();

// Ending the program from the login: the message loop is asked to end without closing the main window, so
// none of its closing steps run. ProgramEndRequested tells the caller (and tests) that it was asked.
extern bool ProgramEndRequested;
void EndProgram();
