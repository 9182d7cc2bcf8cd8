#include "ServerOptions.h"

#include <QDir>
#include <QFileInfo>

bool ServerOptions::parse(const QStringList &AArguments, QString &AError)
{
    for (int i = 0; i < AArguments.size(); ++i) {
        const QString option = AArguments.at(i);
        if (option == QLatin1String("--demo")) {
            demo = true;
            continue;
        }
        const bool takesValue =
            option == QLatin1String("--db") || option == QLatin1String("--port") ||
            option == QLatin1String("--files") || option == QLatin1String("--host") ||
            option == QLatin1String("--terminal") || option == QLatin1String("--password");
        if (!takesValue) {
            AError = QStringLiteral("unknown option %1").arg(option);
            return false;
        }
        if (i + 1 >= AArguments.size()) {
            AError = QStringLiteral("option %1 needs a value").arg(option);
            return false;
        }
        const QString value = AArguments.at(++i);
        if (option == QLatin1String("--db")) {
            if (value.isEmpty()) {
                AError = QStringLiteral("--db needs a file name");
                return false;
            }
            dbPath = value;
        } else if (option == QLatin1String("--port")) {
            bool ok = false;
            const uint number = value.toUInt(&ok);
            if (!ok || number > 65535) {
                AError = QStringLiteral("--port needs a number 0..65535, not %1").arg(value);
                return false;
            }
            port = static_cast<quint16>(number);
        } else if (option == QLatin1String("--files")) {
            filesDir = value;
        } else if (option == QLatin1String("--host")) {
            if (!host.setAddress(value)) {
                AError = QStringLiteral("--host needs an IP address, not %1").arg(value);
                return false;
            }
        } else if (option == QLatin1String("--terminal")) {
            if (value.isEmpty()) {
                AError = QStringLiteral("--terminal needs a code");
                return false;
            }
            terminal = value;
            terminalGiven = true;
        } else {
            password = value;
            terminalGiven = true;
        }
    }
    return true;
}

QString ServerOptions::filesRoot() const
{
    if (!filesDir.isEmpty())
        return QDir(filesDir).absolutePath();
    return QFileInfo(dbPath).absoluteDir().filePath(QStringLiteral("files"));
}

QString ServerOptions::usage()
{
    return QStringLiteral(
        "Usage: canteen-server [options]\n"
        "  --db PATH          SQLite database file (default ./canteen.db)\n"
        "  --files DIR        root of the file folders (default: 'files' beside the database)\n"
        "  --host ADDR        address to listen on (default 127.0.0.1)\n"
        "  --port N           port, 0 for an ephemeral one (default 8080)\n"
        "  --demo             fill an empty database with demo data\n"
        "  --terminal CODE    terminal code (default T01)\n"
        "  --password PSW     terminal password (default heslo123)\n");
}
