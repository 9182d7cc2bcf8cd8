/*
 * Keeps a request's parameters as an ordered list of pairs. The constructor and Init seed it with
 * the terminal credentials from the global configuration. Lookups scan linearly, return the first
 * match, and give empty text for a missing name or an index out of range.
 */
#include "server/RESTParams.h"

#include "core/ConfigClass.h"

TRESTParams::TRESTParams()
{
    Init();
}

void TRESTParams::Init()
{
    FItems.clear();
    // Without a configuration both pairs are still added, with empty values, so Count starts at 2.
    Add(QStringLiteral("client"), Config ? Config->TerminalCode() : QString());
    Add(QStringLiteral("pswd"), Config ? Config->TerminalPsw() : QString());
}

void TRESTParams::Add(const QString &AName, const QString &AValue)
{
    // Duplicate names are kept; lookups by name see only the first.
    FItems.append(qMakePair(AName, AValue));
}

QString TRESTParams::Name(int AIndex) const
{
    return AIndex >= 0 && AIndex < Count() ? FItems.at(AIndex).first : QString();
}

QString TRESTParams::Value(int AIndex) const
{
    return AIndex >= 0 && AIndex < Count() ? FItems.at(AIndex).second : QString();
}

int TRESTParams::IndexOfName(const QString &AName) const
{
    for (int i = 0; i < Count(); ++i) {
        if (FItems.at(i).first == AName)
            return i;
    }
    return -1;
}

QString TRESTParams::ValueOf(const QString &AName) const
{
    return Value(IndexOfName(AName));
}
