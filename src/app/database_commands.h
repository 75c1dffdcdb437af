#pragma once

namespace command_line {
struct Request;
}

// The command-line actions on the database that end without opening the window.
// Each gives the process's exit code: 0 when all went well, 1 otherwise.
int runCheckDatabase(const command_line::Request& request);

// Copies the data folder's file into the server its Duepost.ini names, telling the progress on
// standard error and the figures compared on standard output.
int runCopyToServer(const command_line::Request& request);
