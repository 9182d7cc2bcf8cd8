#pragma once

#include <QList>
#include <QPair>
#include <QString>

// Ordered name=value pairs of one request. A new or re-initialised list starts with
// "client" (the terminal code) and "pswd" (the terminal password in plain text).
class TRESTParams
{
public:
    TRESTParams();

    // Empties the list and adds the credentials again.
    void Init();
    void Add(const QString &AName, const QString &AValue);

    int Count() const { return static_cast<int>(FItems.size()); }
    QString Name(int AIndex) const;
    QString Value(int AIndex) const;

    // Position of the first pair of that name (letter case counts); -1 when there is none.
    int IndexOfName(const QString &AName) const;
    // Value of the first pair of that name; the empty text when there is none.
    QString ValueOf(const QString &AName) const;

private:
    QList<QPair<QString, QString>> FItems;
};
