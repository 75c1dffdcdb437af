#include "app/sign_in.h"

#include "data/data_error.h"
#include "data/database.h"
#include "data/database_settings.h"
#include "data/server_rights.h"
#include "platform/dialogs.h"

namespace sign_in {

namespace {

// Whether a connection with the address is turned away for its user name or password.
bool refused(const QString& address)
{
    const database::WorkConnection probe(address);
    return !probe.isOpen() && probe.errorText().contains(database::SignInRefusedText);
}

}  // namespace

QString signIn(const DatabaseSettings& settings, const QString& folder, Dialogs& dialogs)
{
    QString address = settings.addressIn(folder);
    // A password in the settings is the school's choice, and a refused one is told as any
    // other failure to open; without one, libpq's own conventions come first.
    if (!settings.isServer() || !settings.password.isEmpty() || !refused(address))
        return address;
    DatabaseSettings typed = settings;
    QString refusal;
    for (;;) {
        const std::optional<Dialogs::SignIn> answer =
            dialogs.signIn(database::describe(address), typed.user, refusal);
        if (!answer)
            return {};
        typed.user = answer->user;
        typed.password = answer->password;
        address = typed.addressIn(folder);
        if (!refused(address))
            return address;
        refusal = database::SignInRefusedText;
        refusal[0] = refusal[0].toUpper();
        refusal += QLatin1Char('.');
    }
}

void rememberRights(const QString& address)
{
    if (!database::isServerAddress(address))
        return;
    database::WorkConnection connection(address);
    if (!connection.isOpen())
        return;
    try {
        server_rights::remember(address, server_rights::read(connection.db()));
    } catch (const DataError&) {
        // The window offers every action; the server's refusal is shown when one is tried.
    }
}

}  // namespace sign_in
