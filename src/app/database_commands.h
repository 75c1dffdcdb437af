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

// Makes the server's tables, its groups of cashiers and supervisors and their rights, with the
// owner's login that the folder's Duepost.ini names.
int runPrepareServer(const command_line::Request& request);

// Adds a login to the server's cashiers or supervisors. Its password is asked twice without
// echo on a terminal, or read as the first line of standard input otherwise; never taken from
// the command line, where other users of the computer could read it.
int runAddCashier(const command_line::Request& request);
