/*
 * Turns the command line into the server's settings and builds the help text. parse reads the
 * arguments once, setting fields of the struct as it goes, and stops at the first bad option with
 * an error text. The checks that tie --fault and --time to --test-control run only after the whole
 * line is read, so the order of options does not matter. filesRoot derives the folder root from
 * the parsed fields.
 */
#include "ServerOptions.h"

#include <QDir>
#include <QFileInfo>

bool ServerOptions::parse(const QStringList &AArguments, QString &AError)
{
    for (int i = 0; i < AArguments.size(); ++i) {
        const QString option = AArguments.at(i);
        // Flag options take no value and can repeat without effect.
        if (option == QLatin1String("--demo")) {
            demo = true;
            continue;
        }
        if (option == QLatin1String("--test-control")) {
            testControl = true;
            continue;
        }
        // Every other accepted option needs the next argument as its value; anything else is an
        // unknown option.
        const bool takesValue =
            option == QLatin1String("--db") || option == QLatin1String("--port") ||
            option == QLatin1String("--files") || option == QLatin1String("--host") ||
            option == QLatin1String("--terminal") || option == QLatin1String("--password") ||
            option == QLatin1String("--fault") || option == QLatin1String("--time");
        if (!takesValue) {
            AError = QStringLiteral("unknown option %1").arg(option);
            return false;
        }
        if (i + 1 >= AArguments.size()) {
            AError = QStringLiteral("option %1 needs a value").arg(option);
            return false;
        }
        // The value is consumed here, so the loop goes on with the argument after it.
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
            // Example: "70000" converts but is over 65535, and "-1" does not convert as unsigned;
            // both are refused. "0" is kept and means an ephemeral port.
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
            // Giving --terminal or --password sets terminalGiven.
            terminalGiven = true;
        } else if (option == QLatin1String("--time")) {
            // Exactly two-digit hours and minutes; "25:99" gives an invalid time and is refused.
            startTime = QTime::fromString(value, QStringLiteral("HH:mm"));
            if (!startTime.isValid()) {
                AError = QStringLiteral("--time needs HH:MM, not %1").arg(value);
                return false;
            }
        } else if (option == QLatin1String("--fault")) {
            FaultInjector::Fault fault;
            // The fault text is parsed by FaultInjector, which fills AError itself; every --fault
            // adds one more fault.
            if (!FaultInjector::parse(value, fault, AError))
                return false;
            faults.append(fault);
        } else {
            password = value;
            terminalGiven = true;
        }
    }
    // Checked once all arguments are read, so "--fault ... --test-control" is accepted.
    if (!faults.isEmpty() && !testControl) {
        AError = QStringLiteral("--fault needs --test-control");
        return false;
    }
    if (startTime.isValid() && !testControl) {
        AError = QStringLiteral("--time needs --test-control");
        return false;
    }
    return true;
}

QString ServerOptions::filesRoot() const
{
    // Example: --db /srv/c/canteen.db without --files gives /srv/c/files; a relative database path
    // is taken from the current folder.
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
        "  --password PSW     terminal password (default heslo123)\n"
        "  --test-control     offer the fault injection paths /velmora/test/... (tests only)\n"
        "  --fault NAME:KIND[:COUNT[:DELAYMS]]\n"
        "                     arm a fault at start (with --test-control; repeatable); KIND is\n"
        "                     close-before, close-after, reset-before, reset-after, delay or\n"
        "                     delay-before; COUNT defaults to 1\n"
        "  --time HH:MM       the server's clock starts today at this time of day (with\n"
        "                     --test-control), so tests see the same meal periods all day\n");
}
