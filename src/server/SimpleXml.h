#pragma once

#include <QList>
#include <QString>

#include <vector>

class TXmlDocument;

// One element of a parsed document. Nodes belong to their document and live as long as it.
class TXmlNode
{
public:
    QString Name() const { return FName; }
    // The element's own character data (not that of its children), entities decoded except
    // numeric character references, which stay literal.
    QString Text() const { return FText; }
    TXmlNode *Parent() const { return FParent; }
    const QList<TXmlNode *> &ChildNodes() const { return FChildren; }

    // Element names are compared without regard to case.
    bool NameIs(const QString &AName) const;
    // First child of that name; null when there is none.
    TXmlNode *Find(const QString &AName) const;
    // Text of the first child of that name; the empty text when there is none.
    QString FindText(const QString &AName) const;

private:
    friend class TXmlDocument;
    QString FName;
    QString FText;
    TXmlNode *FParent = nullptr;
    QList<TXmlNode *> FChildren;
};

// A small read-only XML tree. Parse errors leave no root and a readable message.
class TXmlDocument
{
public:
    TXmlDocument() = default;
    TXmlDocument(const TXmlDocument &) = delete;
    TXmlDocument &operator=(const TXmlDocument &) = delete;

    // Replaces what was parsed before. The text is already decoded, so an encoding
    // declaration in it is ignored. False (and no root) when the text is not well formed.
    bool LoadFromText(const QString &AText);

    // Null when nothing was parsed or the document was malformed.
    TXmlNode *DocumentElement() const { return FRoot; }
    QString ErrorString() const { return FError; }

    // "&#" becomes "&amp;#" outside CDATA sections and comments, so that the parser keeps
    // numeric character references as literal text.
    static QString ProtectCharRefs(const QString &AText);

private:
    class TBuilder;

    void Reset();
    // Server answers are plain: elements without attributes, text, the five predefined
    // entities, numeric references kept literal. Such a text is read here, several times
    // faster than QXmlStreamReader, which handles every character on its own, into the tree
    // the full reader builds. False for anything else, well formed or not: the full reader
    // then decides and words the error.
    bool LoadPlain(QStringView AText);

    std::vector<TXmlNode> FNodes; // flat storage: no recursion when the tree is freed
    TXmlNode *FRoot = nullptr;
    QString FError;
};
