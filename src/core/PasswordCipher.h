#pragma once

#include <QByteArray>
#include <QString>

// The stored form of the configuration passwords: UTF-16LE text enciphered with AES-192 in
// 8-bit cipher feedback mode, written as Base64. Every call sets up its own cipher state and
// wipes the key material afterwards.
class TPasswordCipher
{
public:
    // Empty plaintext gives the empty text; n characters give 4 * ((2n + 2) / 3) characters.
    static QString Encipher(const QString &APlain);
    // Never fails: text that is not valid Base64 deciphers to some wrong password.
    static QString Decipher(const QString &AStored);

    // Base64 read in groups of four characters: a trailing shorter group is ignored, "="
    // marks padding, characters outside the alphabet count as zero bits.
    static QByteArray DecodeBase64Groups(const QString &AText);
};
