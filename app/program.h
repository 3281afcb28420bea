#pragma once
// The window program from start-up to shut-down, for an application object already made:
// installs the event pumps, makes the program-wide document (holding no document yet), makes and
// shows the window, runs the event loop until the window is closed, then destroys the window
// and, last, the document. Returns the event loop's exit code.

class QApplication;

int RunProgram(QApplication& application);
