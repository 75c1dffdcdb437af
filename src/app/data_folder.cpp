/*
 * Picks the folder for the data files from a Facts snapshot. gather() reads that snapshot from the
 * running process, and choose() applies a fixed precedence: command line, then environment, then
 * the program's own folder or the user's data folder. isSystemFolder() separates an installed copy
 * from a portable one. Because choose() works on Facts alone, the rules can be checked without
 * touching the real process.
 */
#include "app/data_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace data_folder {

namespace {

// The trees that the system and its package manager own. A copy of the program found there
// was installed for every user of the machine, writable or not (root may write anywhere).
const char* const SystemTrees[] = {"/usr",   "/bin",    "/sbin", "/lib", "/lib32",
                                   "/lib64", "/libx32", "/opt",  "/etc", "/snap"};

QString absolute(const QString& folder, const QString& workingFolder)
{
    return QDir::cleanPath(QDir(workingFolder).absoluteFilePath(folder));
}

}  // namespace

bool isSystemFolder(const QString& folder)
{
    const QString clean = QDir::cleanPath(folder);
    // The root itself counts as a system folder, though no tree prefix would match it.
    if (clean == QLatin1String("/"))
        return true;
    for (const char* tree : SystemTrees) {
        const QString root = QString::fromLatin1(tree);
        // Adding the slash keeps "/opt" matching "/opt/app" but not "/optional".
        if (clean == root || clean.startsWith(root + QLatin1Char('/')))
            return true;
    }
    // Takes the last part of the path: "/home/u/.local/bin" gives "bin", so any prefix's bin
    // counts as a system folder.
    const QString name = clean.section(QLatin1Char('/'), -1);
    return name == QLatin1String("bin") || name == QLatin1String("sbin");
}

Choice choose(const Facts& facts)
{
    // A relative name is taken from the working folder: "data" with a working folder of "/home/u"
    // gives "/home/u/data".
    if (!facts.commandLine.isEmpty())
        return {absolute(facts.commandLine, facts.workingFolder), Source::CommandLine};
    if (!facts.environment.isEmpty())
        return {absolute(facts.environment, facts.workingFolder), Source::Environment};
    const bool portable = facts.programFolderWritable && !isSystemFolder(facts.programFolder);
    // With no user data folder known, the program's folder is used even for an installed copy.
    if (portable || facts.userDataFolder.isEmpty())
        return {QDir::cleanPath(facts.programFolder), Source::BesideProgram};
    return {QDir::cleanPath(facts.userDataFolder), Source::UserData};
}

Facts gather(const QString& commandLineFolder)
{
    Facts facts;
    facts.commandLine = commandLineFolder;
    facts.environment = qEnvironmentVariable(EnvironmentVariable);
    facts.programFolder = QCoreApplication::applicationDirPath();
    const QFileInfo program(facts.programFolder);
    facts.programFolderWritable = program.isDir() && program.isWritable();
    facts.userDataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    facts.workingFolder = QDir::currentPath();
    return facts;
}

}  // namespace data_folder
