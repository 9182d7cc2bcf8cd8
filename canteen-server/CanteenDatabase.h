#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

// Owns the server's SQLite connection and its schema. Money is stored as whole cents.
class CanteenDatabase
{
public:
    CanteenDatabase();
    ~CanteenDatabase();
    CanteenDatabase(const CanteenDatabase &) = delete;
    CanteenDatabase &operator=(const CanteenDatabase &) = delete;

    // Opens (creating when missing) the database file and its tables; false with errorString().
    bool open(const QString &APath);
    void close();
    bool isOpen() const;
    QString errorString() const { return FError; }
    QString path() const { return FPath; }
    QSqlDatabase db() const;

    // True while there is no canteen and no terminal: a fresh file that demo data may fill.
    bool isEmpty();

    // Runs one statement with positional bindings; logs and returns an inactive query on failure.
    QSqlQuery exec(const QString &ASql, const QVariantList &ABinds = {});
    // First column of the first row, or AFallback when there is none.
    QVariant value(const QString &ASql, const QVariantList &ABinds = {},
                   const QVariant &AFallback = {});

    bool transaction();
    bool commit();
    void rollback();

    QString setting(const QString &AKey, const QString &ADefault = {});
    void setSetting(const QString &AKey, const QString &AValue);
    void upsertTerminal(const QString &ACode, const QString &APassword, const QString &AName);

    // "3.50" for 350 cents, "-0.20" for -20.
    static QString formatMoney(qint64 ACents);
    // "3,50" for the customer's eyes.
    static QString formatMoneyDisplay(qint64 ACents);
    // Reads "3.5", "3.50" or "3.5000"; refuses commas, signs other than a leading minus,
    // and amounts that are not whole cents.
    static bool parseMoney(const QString &AText, qint64 &ACents);

private:
    bool createSchema();

    QString FConnection;
    QString FPath;
    QString FError;
};
