#pragma once

#include <QString>

// Where MainData.MDB and Duepost.ini live, and why that folder was taken.
namespace data_folder {

// The environment variable that names the data folder when the command line does not.
inline constexpr char EnvironmentVariable[] = "DUEPOST_DATA_FOLDER";

enum class Source {
    CommandLine,    // --data-folder
    Environment,    // DUEPOST_DATA_FOLDER
    BesideProgram,  // a portable copy: the executable's own folder
    UserData,       // an installed copy: the user's application data folder
};

// What the choice looks at; gathered from the running process by gather(), given by tests.
struct Facts {
    QString commandLine;  // the --data-folder value, empty when not given
    QString environment;  // DUEPOST_DATA_FOLDER, empty when unset
    QString programFolder;
    bool programFolderWritable = false;
    QString userDataFolder;  // the user's application data folder
    QString workingFolder;   // a relative folder named by the user is taken from here
};

struct Choice {
    QString folder;  // absolute and clean
    Source source = Source::UserData;
};

// True for a folder that belongs to the installed system rather than to a copy of the program
// that a user unpacked or built: anything under the system's own trees, and the bin folder of
// any install prefix (~/.local/bin, or a staging root's usr/bin).
bool isSystemFolder(const QString& folder);

// The folder named by the user wins, the command line before the environment. Otherwise a
// portable copy keeps its data beside itself, as long as it may write there; an installed one
// keeps it in the user's own folder, since the program's folder is shared by every user.
Choice choose(const Facts& facts);

// The facts of this process: the environment, the executable's folder and whether it is
// writable, the user's application data folder (the application name must be set) and the
// current folder.
Facts gather(const QString& commandLineFolder);

}  // namespace data_folder
