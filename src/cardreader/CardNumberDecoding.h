#pragma once

#include <QString>

// Card texts from readers of different makes, turned into the card number the server knows.
// The reader type is the configuration's CardReaderType text.

// Characters of the card number for the reader type (letter case ignored); 0 means no cut.
int CardNumberLengthForType(const QString &AReaderType);

// How many leading characters of a 10-character number the reader type zeroes (0, 2 or 4).
int CardNumberNullCountForType(const QString &AReaderType);

// Zeroes the high bytes of a 10-character number for the "4B"/"3B" reader types; any other
// number or type is returned unchanged.
QString CardNumberNullBitsForType(const QString &AReaderType, const QString &ACardNumber);

// The decoding steps of the card handler: one leading ";" removed, the XEP trimming (exact
// type text only), the cut to the type's length, the zeroing of high bytes. Never refuses a
// text; a short text gives a short (possibly empty) number.
QString DecodeCardNumber(const QString &AText, const QString &AReaderType);
