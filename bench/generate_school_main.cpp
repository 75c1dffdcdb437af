/*
 * Command-line front end that writes a generated school to a new file, with an optional student
 * count (default 10,000) and seed (default 1); exit code 2 means wrong usage, 1 a failed
 * generation.
 */
#include <QCoreApplication>
#include <QTextStream>

#include "school_generator.h"

// generate_school <path of MainData.MDB> [students] [seed]
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream err(stderr);
    if (args.size() < 2) {
        err << "usage: generate_school <MainData.MDB> [students=10000] [seed=1]\n";
        return 2;
    }
    SchoolSize size;
    // A count that is not a number reads as 0, giving a file with no students.
    size.students = args.size() > 2 ? args[2].toInt() : 10000;
    const unsigned seed = args.size() > 3 ? args[3].toUInt() : 1;
    const QString error = generateSchool(args[1], size, seed);
    if (!error.isEmpty()) {
        err << error << "\n";
        return 1;
    }
    return 0;
}
