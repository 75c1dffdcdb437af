#pragma once

#include <QString>

class Dialogs;
struct DatabaseSettings;

// Who works on a server's data. A cashier signs in with a login of their own: when Duepost.ini
// keeps no password, the password libpq finds for the login (~/.pgpass, a service file) is
// used, and when it finds none the server takes, the cashier is asked for the user name and
// password. Nothing typed is stored.
namespace sign_in {

// The database's address for the settings, its password registered for this process: the
// file's path, or the server's address of the login that signed in. Empty when the cashier
// cancelled the sign-in.
QString signIn(const DatabaseSettings& settings, const QString& folder, Dialogs& dialogs);

// Reads what the login may do and remembers it for the window (server_rights::of). A server
// that cannot be read leaves every action open: the server refuses what it must.
void rememberRights(const QString& address);

}  // namespace sign_in
