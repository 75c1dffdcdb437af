#pragma once

namespace command_line {
struct Request;
}

// duepost --restore FILE: the restore without the window, for a machine whose window will not
// start. Gives the program's exit code; needs an application object.
int runRestoreCommand(const command_line::Request& request);
