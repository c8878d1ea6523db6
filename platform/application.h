#pragma once

#include <QString>

class QWidget;

namespace tallyweave::platform {

// The application object's operations that the windows need, on top of
// QApplication. All of them are for the UI thread only.

// Shows the main window and runs the message loop until the main window has
// closed or exitApplication has ended the loop; returns the loop's exit code.
int runMessageLoop(QWidget& mainWindow);

// Handles every event that is already waiting (input, layout, repainting) and
// returns at once when none is left; it does not wait for new events.
void processPendingEvents();

// True while the current thread runs a message loop: the main loop, the loop
// of a modal dialog or popup menu, or a pass of processPendingEvents.
bool isMessageLoopRunning();

// Tells every open window that it is closing and, as each accepts, closes it;
// then ends every running message loop with exit code 0, so that the code
// after runMessageLoop goes on. If a window refuses to close, the application
// goes on instead and nothing further happens.
void exitApplication();

// Ends the process at once with the given exit code, without returning to any
// loop and without running the destructors of objects that are still alive.
[[noreturn]] void exitProcess(int exitCode);

// The directory that holds the executable, ending in a directory separator.
QString executableDirectory();

// The busy pointer over every window of the application, until hideWaitCursor.
// Calls nest: each show needs its own hide.
void showWaitCursor();
void hideWaitCursor();

}  // namespace tallyweave::platform
