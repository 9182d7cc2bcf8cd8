#pragma once

// One value out of the reference server's SQLite database, for tests that check what the
// server stored. Link Qt6::Sql.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

namespace PlateWiseTest {

// First column of the first row of AQuery on ADbPath through the connection named AConnection
// (opened on first use); "!error" when the query fails.
inline QString ServerSql(const QString &AConnection, const QString &ADbPath, const QString &AQuery)
{
    QSqlDatabase db = QSqlDatabase::contains(AConnection)
                          ? QSqlDatabase::database(AConnection)
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), AConnection);
    // A server started afresh has a database of its own.
    if (db.isOpen() && db.databaseName() != ADbPath)
        db.close();
    db.setDatabaseName(ADbPath);
    if (!db.isOpen() && !db.open())
        return QStringLiteral("!error");
    QSqlQuery query(db);
    if (!query.exec(AQuery))
        return QStringLiteral("!error");
    return query.next() ? query.value(0).toString() : QString();
}

} // namespace PlateWiseTest
