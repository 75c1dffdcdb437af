#include "app/database_commands.h"

#include <cstdio>

#include "app/command_line.h"
#include "app/data_folder.h"
#include "data/database_check.h"
#include "data/database_settings.h"

int runCheckDatabase(const command_line::Request& request)
{
    const QString folder = data_folder::choose(data_folder::gather(request.dataFolder)).folder;
    QString error;
    const DatabaseSettings settings = DatabaseSettings::load(folder, &error);
    if (!error.isEmpty()) {
        std::fputs((error + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
        return 1;
    }
    const database_check::Report report = database_check::check(settings.addressIn(folder));
    std::fputs(report.text.toLocal8Bit().constData(), report.reached ? stdout : stderr);
    return report.reached && report.complete ? 0 : 1;
}
