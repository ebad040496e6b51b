#pragma once

#include <functional>

class CYarnletDoc;
class ServerSession;

// Runs the first log-on of the program from the new document. Until it has ended the main
// window is hidden, so its boxes and the log-on dialog are the program's only windows:
// closing one of them must not end the program. When the sequence has ended, showMainWindow
// runs; when the user closes the log-on dialog instead, the program ends.
void RunFirstLogOn(ServerSession& connection, CYarnletDoc& document,
                   std::function<void()> showMainWindow);
