#pragma once

#include "FaultInjector.h"

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

// Command line of canteen-server.
struct ServerOptions
{
    QString dbPath = QStringLiteral("canteen.db");
    QString filesDir; // empty: "files" beside the database
    QHostAddress host = QHostAddress::LocalHost;
    quint16 port = 8080;
    bool demo = false;
    QString terminal = QStringLiteral("T01");
    QString password = QStringLiteral("heslo123");
    bool terminalGiven = false;
    // The control paths below "/velmora/test/" exist (tests only).
    bool testControl = false;
    // The server's clock starts today at this time of day and runs on (--time HH:MM, only with
    // --test-control); invalid: the system clock.
    QTime startTime;
    // Faults armed at start (--fault, only with --test-control).
    QList<FaultInjector::Fault> faults;

    // Parses AArguments (without the program name); false with AError on a bad option.
    bool parse(const QStringList &AArguments, QString &AError);
    QString filesRoot() const;
    static QString usage();
};
