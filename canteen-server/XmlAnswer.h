#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Builds the XML answer documents the terminal reads: values only in child elements,
// UTF-8, the five predefined entities escaped.
class XmlAnswer
{
public:
    explicit XmlAnswer(const QString &ARoot);

    void open(const QString &AName);
    void close();
    void add(const QString &AName, const QString &AValue);
    // Line breaks travel as the literal forms "&#xD;" (carriage return) and "#$A" (line feed),
    // which the terminal turns back into breaks itself.
    void addMultiline(const QString &AName, const QString &AValue);

    // Closes every open element and returns the document.
    QByteArray finish();

    static QString escape(const QString &AText);
    static QString escapeMultiline(const QString &AText);

private:
    QString FText;
    QStringList FOpen;
};
