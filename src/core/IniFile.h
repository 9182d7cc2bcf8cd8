#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// Reader and writer of Windows private-profile INI files. Section and key names ignore letter
// case, values are trimmed, backslashes are literal. Writes change only the line of the key
// written; every other line (comments, unknown keys, blank lines, line ends) is kept as is.
// The file is read once on construction and written by UpdateFile().
class TIniFile
{
public:
    // Reads the file; a missing file gives an empty document. Throws EPlateWiseError when an
    // existing file cannot be read.
    explicit TIniFile(const QString &AFileName);

    QString FileName() const { return FFileName; }

    bool SectionExists(const QString &ASection) const;
    bool KeyExists(const QString &ASection, const QString &AKey) const;
    // Key names of a section, in file order.
    QStringList ReadSection(const QString &ASection) const;

    // The trimmed value (one pair of enclosing quotes removed), or ADefault when the key is
    // missing.
    QString ReadString(const QString &ASection, const QString &AKey, const QString &ADefault) const;
    // Leading decimal digits with an optional sign, or hexadecimal after "0x"; ADefault when
    // the key is missing or its value does not start with a number that fits an int.
    int ReadInteger(const QString &ASection, const QString &AKey, int ADefault) const;
    // Integer rules; non-zero is true.
    bool ReadBool(const QString &ASection, const QString &AKey, bool ADefault) const;

    // Replaces the key's line, or appends the key to its section (creating the section).
    // Line breaks inside AValue are replaced by spaces so a value cannot add lines.
    void WriteString(const QString &ASection, const QString &AKey, const QString &AValue);
    void WriteInteger(const QString &ASection, const QString &AKey, int AValue);
    // Writes "1" or "0".
    void WriteBool(const QString &ASection, const QString &AKey, bool AValue);

    // Writes the document as UTF-8 when something changed, replacing the file atomically.
    // Throws EPlateWiseError on failure.
    void UpdateFile();
    bool Modified() const { return FModified; }

    // Integer parsing of a value text by the rules of ReadInteger.
    static bool ParseInteger(const QString &AText, int &AValue);

    // Larger files are refused as not being a configuration file.
    static constexpr qint64 MaxFileSize = 1024 * 1024;

private:
    struct TLine
    {
        QString Text;
        QString Eol; // "\r\n", "\n", "\r" or empty for a last line without one
    };

    // Index of the section header line, -1 when missing.
    int FindSection(const QString &ASection) const;
    // Index one past the last line of the section starting at AHeader.
    int SectionEnd(int AHeader) const;
    // Index of the key line, -1 when missing.
    int FindKey(const QString &ASection, const QString &AKey) const;
    static bool IsSectionLine(const QString &ALine, QString *AName = nullptr);
    static bool SplitKeyLine(const QString &ALine, QString *AKey, QString *AValue);
    static QString UnquoteValue(const QString &AValue);
    void Parse(const QString &AText);
    QString DefaultEol() const;

    QString FFileName;
    std::vector<TLine> FLines;
    bool FHasBom = false;
    bool FModified = false;
};
