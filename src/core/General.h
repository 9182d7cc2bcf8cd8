#pragma once

#include "core/Types.h"

#include <QString>

// Writes one line to the diagnostic log while Config->DebugLog() is on.
void LogDebug(const QString &AText);

// Conversions of server texts; none throws, an unreadable text gives the default.
bool TextToBool(const QString &AText);
// AText with control characters written as "\xNN", so a hostile name cannot break a log line.
QString LogPrintable(const QString &AText);
int TextToIntDef(const QString &AText, int ADefault);
Currency TextToCurrency(const QString &AText, Currency ADefault);
TDate ParseRESTDate(const QString &AText);
TDateTime ParseRESTDateTime(const QString &AText);
QString FormatRESTDate(TDate ADate);
QString FormatDisplayDate(bool AWithWeekday, TDate ADate);
QString FormatPrice(Currency AValue);
QString FormatPriceREST(Currency AValue);
QString DayNameShort(TDate ADate);
QString DayNameLong(TDate ADate);
QString MonthName(int AMonth);
QString JoinNonEmpty(const QString &AFirst, const QString &ASeparator, const QString &ASecond);

// Reloads the canteen list from the server and activates the configured canteen
// (defined with the data module in server/RESTSynchroModule.cpp).
void LoadCanteens();
