/*
 * Tests the small XML reader. TXmlDocument::LoadFromText parses a string into a tree rooted at
 * DocumentElement, and each TXmlNode's children are looked up by name with Find and FindText. The
 * cases cover letter case in names, which duplicate wins, text and entity handling, rejection of
 * malformed input, reloading and very deep nesting.
 */
#include "server/SimpleXml.h"

#include <QtTest>

class tst_SimpleXml : public QObject
{
    Q_OBJECT

private slots:
    void namesIgnoreLetterCase_data();
    void namesIgnoreLetterCase();
    void firstChildOfANameWins();
    void missingChildGivesEmptyText();
    void ownTextExcludesChildren();
    void entities_data();
    void entities();
    void cdataAndCommentsAreNotRewritten();
    void encodingDeclarationIsIgnoredForText();
    void malformed_data();
    void malformed();
    void reloadReplacesTheTree();
    void deepNestingDoesNotExhaustTheStack();
};

// Each row differs from the lookup name only in letter case, and the root is matched against
// "Info", so names compare case-insensitively in the document and in the lookup.
void tst_SimpleXml::namesIgnoreLetterCase_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("lookup");
    QTest::newRow("lower in document") << "<info><exchangeenabled>true</exchangeenabled></info>"
                                       << "exchangeEnabled";
    QTest::newRow("upper in document") << "<INFO><EXCHANGEENABLED>true</EXCHANGEENABLED></INFO>"
                                       << "exchangeEnabled";
    QTest::newRow("mixed lookup") << "<info><exchangeEnabled>true</exchangeEnabled></info>"
                                  << "EXCHANGEenabled";
}

void tst_SimpleXml::namesIgnoreLetterCase()
{
    QFETCH(QString, xml);
    QFETCH(QString, lookup);
    TXmlDocument doc;
    QVERIFY2(doc.LoadFromText(xml), qPrintable(doc.ErrorString()));
    QVERIFY(doc.DocumentElement()->NameIs(QStringLiteral("Info")));
    QCOMPARE(doc.DocumentElement()->FindText(lookup), QStringLiteral("true"));
}

void tst_SimpleXml::firstChildOfANameWins()
{
    TXmlDocument doc;
    QVERIFY(doc.LoadFromText(
        QStringLiteral("<r><code>first</code><other/><CODE>second</CODE><code>third</code></r>")));
    // The four children are code, other, CODE and code; Find returns the pointer to the first
    // match, at(0), so the text is "first" and never "second" from CODE.
    const TXmlNode *root = doc.DocumentElement();
    QCOMPARE(root->ChildNodes().size(), 4);
    QCOMPARE(root->FindText(QStringLiteral("code")), QStringLiteral("first"));
    QCOMPARE(root->Find(QStringLiteral("Code")), root->ChildNodes().at(0));
}

// Find returns nullptr for an absent child, but FindText gives empty text both for that and for an
// element without content, so FindText alone cannot tell them apart.
void tst_SimpleXml::missingChildGivesEmptyText()
{
    TXmlDocument doc;
    QVERIFY(doc.LoadFromText(QStringLiteral("<r><a>1</a><empty/></r>")));
    QVERIFY(doc.DocumentElement()->Find(QStringLiteral("b")) == nullptr);
    QVERIFY(doc.DocumentElement()->FindText(QStringLiteral("b")).isEmpty());
    QVERIFY(doc.DocumentElement()->Find(QStringLiteral("empty")) != nullptr);
    QVERIFY(doc.DocumentElement()->FindText(QStringLiteral("empty")).isEmpty());
}

// Text joins only the root's direct text pieces "a" and "b" into "ab", skipping the child's
// "inner"; the child's Parent points back at the root.
void tst_SimpleXml::ownTextExcludesChildren()
{
    TXmlDocument doc;
    QVERIFY(doc.LoadFromText(QStringLiteral("<r>a<c>inner</c>b</r>")));
    QCOMPARE(doc.DocumentElement()->Text(), QStringLiteral("ab"));
    QCOMPARE(doc.DocumentElement()->ChildNodes().at(0)->Parent(), doc.DocumentElement());
}

// Only the five predefined entities are decoded, in one pass: "&amp;lt;" gives "&lt;", not "<".
// Numeric character references stay as literal text, while an unknown named entity makes the load
// fail (see malformed_data).
void tst_SimpleXml::entities_data()
{
    QTest::addColumn<QString>("escaped");
    QTest::addColumn<QString>("expected");
    QTest::newRow("predefined") << "&lt;&gt;&quot;&apos;&amp;"
                                << "<>\"'&";
    QTest::newRow("amp decoded last") << "&amp;lt;"
                                      << "&lt;";
    QTest::newRow("hex reference literal") << "Ako&#xD;#$AChutilo?"
                                           << "Ako&#xD;#$AChutilo?";
    QTest::newRow("decimal reference literal") << "a&#65;b"
                                               << "a&#65;b";
    QTest::newRow("escaped reference") << "&amp;#65;"
                                       << "&#65;";
    QTest::newRow("slovak text") << "Ďakujeme, čučoriedky"
                                 << "Ďakujeme, čučoriedky";
}

void tst_SimpleXml::entities()
{
    QFETCH(QString, escaped);
    QFETCH(QString, expected);
    TXmlDocument doc;
    QVERIFY2(doc.LoadFromText(QStringLiteral("<r><t>") + escaped + QStringLiteral("</t></r>")),
             qPrintable(doc.ErrorString()));
    QCOMPARE(doc.DocumentElement()->FindText(QStringLiteral("t")), expected);
}

// CDATA content is kept verbatim, including "<y>", and the comment's content appears in no node;
// outside CDATA a numeric reference also stays literal.
void tst_SimpleXml::cdataAndCommentsAreNotRewritten()
{
    TXmlDocument doc;
    QVERIFY(doc.LoadFromText(
        QStringLiteral("<r><!-- &#65; --><t><![CDATA[x &#65; <y>]]></t><u>&#66;</u></r>")));
    QCOMPARE(doc.DocumentElement()->FindText(QStringLiteral("t")), QStringLiteral("x &#65; <y>"));
    QCOMPARE(doc.DocumentElement()->FindText(QStringLiteral("u")), QStringLiteral("&#66;"));
}

// The input is already a QString, so the declared encoding does not decode the non-ASCII text a
// second time.
void tst_SimpleXml::encodingDeclarationIsIgnoredForText()
{
    TXmlDocument doc;
    QVERIFY2(doc.LoadFromText(QStringLiteral(
                 "<?xml version=\"1.0\" encoding=\"windows-1250\"?><r><n>Šťastný</n></r>")),
             qPrintable(doc.ErrorString()));
    QCOMPARE(doc.DocumentElement()->FindText(QStringLiteral("n")), QStringLiteral("Šťastný"));
}

// Every row must fail the same way: LoadFromText returns false, DocumentElement is null and
// ErrorString is set.
void tst_SimpleXml::malformed_data()
{
    QTest::addColumn<QString>("xml");
    QTest::newRow("empty") << "";
    QTest::newRow("unclosed") << "<menu><row>";
    QTest::newRow("mismatched") << "<menu><row></menu></row>";
    QTest::newRow("unknown entity") << "<r>&nbsp;</r>";
    QTest::newRow("two roots") << "<a/><b/>";
    QTest::newRow("text only") << "Internal error";
}

void tst_SimpleXml::malformed()
{
    QFETCH(QString, xml);
    TXmlDocument doc;
    QVERIFY(!doc.LoadFromText(xml));
    QVERIFY(doc.DocumentElement() == nullptr);
    QVERIFY(!doc.ErrorString().isEmpty());
}

// A failed load drops the earlier tree rather than keeping it, and a later successful load clears
// the error string.
void tst_SimpleXml::reloadReplacesTheTree()
{
    TXmlDocument doc;
    QVERIFY(doc.LoadFromText(QStringLiteral("<a><x>1</x></a>")));
    QVERIFY(!doc.LoadFromText(QStringLiteral("<a>")));
    QVERIFY(doc.DocumentElement() == nullptr);
    QVERIFY(doc.LoadFromText(QStringLiteral("<b/>")));
    QCOMPARE(doc.DocumentElement()->Name(), QStringLiteral("b"));
    QVERIFY(doc.ErrorString().isEmpty());
}

void tst_SimpleXml::deepNestingDoesNotExhaustTheStack()
{
    // Each level costs 7 characters, "<a>" plus "</a>", so reserving 8 per level leaves room for
    // the "x" in the middle. Parsing 200000 levels must not recurse once per level.
    const int depth = 200000;
    QString xml;
    xml.reserve(depth * 8);
    for (int i = 0; i < depth; ++i)
        xml += QStringLiteral("<a>");
    xml += QStringLiteral("x");
    for (int i = 0; i < depth; ++i)
        xml += QStringLiteral("</a>");
    {
        // The inner scope makes the tree's destructor run inside the test function, where a crash
        // would fail this test.
        TXmlDocument doc;
        QVERIFY(doc.LoadFromText(xml));
        QCOMPARE(doc.DocumentElement()->ChildNodes().size(), 1);
    } // freeing must not recurse either
}

QTEST_GUILESS_MAIN(tst_SimpleXml)
#include "tst_SimpleXml.moc"
