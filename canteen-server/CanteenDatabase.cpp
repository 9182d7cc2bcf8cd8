/*
 * Wraps one named Qt SQLite connection for the canteen server: open registers it under a name
 * unique to the instance, switches on foreign keys and runs the schema statements in order, and
 * close or the destructor removes it again. Every query goes through exec, which prepares the
 * statement, binds positional values and logs failures; value, setting and isEmpty read the first
 * column of the first row through it, so a failed query turns into the caller's fallback. open has
 * to succeed before any query is run. The static money helpers convert between whole cents and
 * decimal text.
 */
#include "CanteenDatabase.h"

#include <QAtomicInt>
#include <QDebug>
#include <QRegularExpression>
#include <QSqlError>

namespace {
// Gives each instance its own connection name, since Qt keeps connections in a registry keyed by
// name.
QAtomicInt connectionCounter;

// Run in this order by createSchema; IF NOT EXISTS lets open run them again on an existing file
// without error, and the indexes follow the tables they cover.
const char *const schema[] = {
    "CREATE TABLE IF NOT EXISTS setting(key TEXT PRIMARY KEY, value TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS terminal(code TEXT PRIMARY KEY, password TEXT NOT NULL,"
    " name TEXT NOT NULL DEFAULT '', last_seen TEXT, last_version TEXT)",
    "CREATE TABLE IF NOT EXISTS canteen(code TEXT PRIMARY KEY, name TEXT NOT NULL,"
    " mandatory INTEGER NOT NULL DEFAULT 1, sort INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE IF NOT EXISTS category(code TEXT PRIMARY KEY, name TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS dish(code TEXT PRIMARY KEY, category TEXT NOT NULL,"
    " name TEXT NOT NULL, description TEXT NOT NULL DEFAULT '',"
    " allergens TEXT NOT NULL DEFAULT '')",
    // Ordering closes day_close days before the date at minute minutes_close.
    "CREATE TABLE IF NOT EXISTS meal(id INTEGER PRIMARY KEY, canteen TEXT NOT NULL,"
    " code TEXT NOT NULL, name TEXT NOT NULL, date TEXT NOT NULL,"
    " minutes_start INTEGER NOT NULL, minutes_end INTEGER NOT NULL,"
    " minutes_close INTEGER NOT NULL, day_close INTEGER NOT NULL DEFAULT 0,"
    " notice TEXT NOT NULL DEFAULT '', UNIQUE(canteen, code, date))",
    "CREATE TABLE IF NOT EXISTS menu_item(meal_id INTEGER NOT NULL, category TEXT NOT NULL,"
    " number INTEGER NOT NULL, dish TEXT NOT NULL, price_full INTEGER, price_subv INTEGER,"
    " portions INTEGER NOT NULL, PRIMARY KEY(meal_id, number))",
    // limit_a..limit_f: subsidised portions per day in that category.
    "CREATE TABLE IF NOT EXISTS customer(pid TEXT PRIMARY KEY, name TEXT NOT NULL,"
    " canteen TEXT NOT NULL DEFAULT '', account_type TEXT NOT NULL,"
    " ordering_self INTEGER NOT NULL DEFAULT 1, ordering_others INTEGER NOT NULL DEFAULT 0,"
    " valid_from TEXT NOT NULL, valid_to TEXT NOT NULL,"
    " limit_day INTEGER NOT NULL DEFAULT 0, limit_month INTEGER NOT NULL DEFAULT 0,"
    " claim_transfer INTEGER,"
    " limit_a INTEGER NOT NULL DEFAULT 0, limit_b INTEGER NOT NULL DEFAULT 0,"
    " limit_c INTEGER NOT NULL DEFAULT 0, limit_d INTEGER NOT NULL DEFAULT 0,"
    " limit_e INTEGER NOT NULL DEFAULT 0, limit_f INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE IF NOT EXISTS card(number TEXT PRIMARY KEY, pid TEXT)",
    "CREATE TABLE IF NOT EXISTS orders(id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " pid TEXT NOT NULL, card TEXT NOT NULL DEFAULT '', meal_id INTEGER NOT NULL,"
    " price INTEGER NOT NULL, created TEXT NOT NULL, storno INTEGER NOT NULL DEFAULT 0,"
    " exchange INTEGER NOT NULL DEFAULT 0, delivered INTEGER NOT NULL DEFAULT 0,"
    " terminal TEXT NOT NULL DEFAULT '')",
    "CREATE TABLE IF NOT EXISTS order_row(order_id INTEGER NOT NULL, category TEXT NOT NULL,"
    " number INTEGER NOT NULL, dish TEXT NOT NULL, price INTEGER NOT NULL,"
    " subsidised INTEGER NOT NULL DEFAULT 0)",
    // amount: credits positive, payments negative.
    "CREATE TABLE IF NOT EXISTS movement(id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " pid TEXT NOT NULL, time TEXT NOT NULL, card TEXT NOT NULL DEFAULT '',"
    " kind TEXT NOT NULL, kind_name TEXT NOT NULL, canteen TEXT NOT NULL DEFAULT '',"
    " meal_id INTEGER, amount INTEGER NOT NULL, storno INTEGER NOT NULL DEFAULT 0,"
    " order_id INTEGER)",
    "CREATE TABLE IF NOT EXISTS question(code TEXT PRIMARY KEY, title TEXT NOT NULL,"
    " text TEXT NOT NULL, type TEXT NOT NULL, sort INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE IF NOT EXISTS reply(id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " code TEXT NOT NULL, pid TEXT NOT NULL, reply INTEGER NOT NULL, time TEXT NOT NULL,"
    " terminal TEXT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS orders_meal ON orders(meal_id, pid)",
    "CREATE INDEX IF NOT EXISTS movement_pid ON movement(pid, time)",
};
} // namespace

// The first instance gets "canteen-server-0", the next "canteen-server-1", and so on.
CanteenDatabase::CanteenDatabase()
    : FConnection(QStringLiteral("canteen-server-%1").arg(connectionCounter.fetchAndAddOrdered(1)))
{}

CanteenDatabase::~CanteenDatabase()
{
    close();
}

bool CanteenDatabase::open(const QString &APath)
{
    // Closing first lets open be called again with another path on the same instance.
    close();
    FPath = APath;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FConnection);
        db.setDatabaseName(APath);
        if (!db.open()) {
            FError =
                QStringLiteral("cannot open database %1: %2").arg(APath, db.lastError().text());
            return false;
        }
    }
    // Its result is not checked; a failure is only logged by exec.
    exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    // On a schema failure FError is set but the connection stays registered and open until close.
    if (!createSchema())
        return false;
    return true;
}

void CanteenDatabase::close()
{
    if (!QSqlDatabase::contains(FConnection))
        return;
    {
        // The handle must go out of scope before removeDatabase, which otherwise warns that the
        // connection is still in use.
        QSqlDatabase db = QSqlDatabase::database(FConnection, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(FConnection);
}

bool CanteenDatabase::isOpen() const
{
    return QSqlDatabase::contains(FConnection) && db().isOpen();
}

QSqlDatabase CanteenDatabase::db() const
{
    // Passing false returns the connection without reopening it when it has been closed.
    return QSqlDatabase::database(FConnection, false);
}

bool CanteenDatabase::createSchema()
{
    // Stops at the first failing statement; tables created before it remain.
    for (const char *sql : schema) {
        QSqlQuery query(db());
        if (!query.exec(QString::fromLatin1(sql))) {
            FError = QStringLiteral("cannot create schema: %1").arg(query.lastError().text());
            return false;
        }
    }
    return true;
}

bool CanteenDatabase::isEmpty()
{
    // Zero only when both tables are empty; a failed query falls back to an invalid QVariant,
    // whose toInt() is 0, so it also reports empty.
    return value(QStringLiteral("SELECT (SELECT COUNT(*) FROM canteen)"
                                " + (SELECT COUNT(*) FROM terminal)"))
               .toInt() == 0;
}

QSqlQuery CanteenDatabase::exec(const QString &ASql, const QVariantList &ABinds)
{
    QSqlQuery query(db());
    // A query that fails to prepare comes back inactive, so value returns its fallback.
    if (!query.prepare(ASql)) {
        qWarning().noquote() << "!!CanteenDatabase.exec prepare:" << query.lastError().text()
                             << "SQL:" << ASql;
        return query;
    }
    // Values are bound in list order to the "?" placeholders.
    for (const QVariant &bind : ABinds) {
        // A null QString would be stored as NULL; only an invalid QVariant means NULL here.
        if (bind.typeId() == QMetaType::QString && bind.toString().isNull())
            query.addBindValue(QStringLiteral(""));
        else
            query.addBindValue(bind);
    }
    if (!query.exec())
        qWarning().noquote() << "!!CanteenDatabase.exec:" << query.lastError().text()
                             << "SQL:" << ASql;
    return query;
}

QVariant CanteenDatabase::value(const QString &ASql, const QVariantList &ABinds,
                                const QVariant &AFallback)
{
    QSqlQuery query = exec(ASql, ABinds);
    if (query.isActive() && query.next())
        return query.value(0);
    return AFallback;
}

bool CanteenDatabase::transaction()
{
    return db().transaction();
}

bool CanteenDatabase::commit()
{
    return db().commit();
}

void CanteenDatabase::rollback()
{
    db().rollback();
}

QString CanteenDatabase::setting(const QString &AKey, const QString &ADefault)
{
    // A missing key yields ADefault through value's fallback.
    return value(QStringLiteral("SELECT value FROM setting WHERE key = ?"), {AKey}, ADefault)
        .toString();
}

void CanteenDatabase::setSetting(const QString &AKey, const QString &AValue)
{
    exec(QStringLiteral("INSERT OR REPLACE INTO setting(key, value) VALUES(?, ?)"), {AKey, AValue});
}

void CanteenDatabase::upsertTerminal(const QString &ACode, const QString &APassword,
                                     const QString &AName)
{
    // On a repeated code only the password changes; the name from the first insert is kept.
    exec(QStringLiteral("INSERT INTO terminal(code, password, name) VALUES(?, ?, ?)"
                        " ON CONFLICT(code) DO UPDATE SET password = excluded.password"),
         {ACode, APassword, AName});
}

QString CanteenDatabase::formatMoney(qint64 ACents)
{
    // Division and modulo work on the magnitude and the sign is added in front: -20 gives "-" +
    // "0" + "." + "20" = "-0.20".
    const qint64 magnitude = ACents < 0 ? -ACents : ACents;
    return QStringLiteral("%1%2.%3")
        .arg(ACents < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 100)
        .arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

QString CanteenDatabase::formatMoneyDisplay(qint64 ACents)
{
    return formatMoney(ACents).replace(QLatin1Char('.'), QLatin1Char(','));
}

bool CanteenDatabase::parseMoney(const QString &AText, qint64 &ACents)
{
    // Up to 9 integer digits and an optional fraction of 1 to 4 digits.
    static const QRegularExpression re(QStringLiteral("^(-?)(\\d{1,9})(?:\\.(\\d{1,4}))?$"));
    const QRegularExpressionMatch m = re.match(AText);
    if (!m.hasMatch())
        return false;
    // The fraction is padded to four digits and its last two must be zero: "3.5" becomes "5000"
    // and gives 3 * 100 + 50 = 350 cents, while "3.505" becomes "5050" and is refused.
    QString fraction = m.captured(3).leftJustified(4, QLatin1Char('0'));
    if (fraction.mid(2) != QLatin1String("00"))
        return false;
    const qint64 cents = m.captured(2).toLongLong() * 100 + fraction.left(2).toLongLong();
    // "-0.20" gives 20 cents, negated to -20.
    ACents = m.captured(1).isEmpty() ? cents : -cents;
    return true;
}
