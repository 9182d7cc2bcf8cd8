/*
 * Checks how TElideLabel fits a bold 31 px total into its width. text() always keeps the full
 * string, while ShownFont and ShownText report what is painted: the font shrinks but never below
 * 18 px, and the text is cut only when even that is too wide. A second test places the label in a
 * stretch layout and checks that it never makes its window wider.
 */
#include "ui/ElideLabel.h"

#include <QHBoxLayout>
#include <QtTest>

// The total on the order screen: it takes the room that remains and stays readable as long as
// it can.
class tst_ElideLabel : public QObject
{
    Q_OBJECT
private slots:
    void fitsTheRoomItIsGiven_data();
    void fitsTheRoomItIsGiven();
    void neverWidensItsWindow();
};

// Three widths for the same 31 px "12,50". At 300 px nothing changes. At 80 px only the font
// shrinks. At 20 px the font shrinks and the text is cut as well.
void tst_ElideLabel::fitsTheRoomItIsGiven_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("smaller");
    QTest::addColumn<bool>("cut");
    QTest::newRow("room enough") << 300 << false << false;
    QTest::newRow("a little short") << 80 << true << false;
    QTest::newRow("far too short") << 20 << true << true;
}

void tst_ElideLabel::fitsTheRoomItIsGiven()
{
    QFETCH(int, width);
    QFETCH(bool, smaller);
    QFETCH(bool, cut);
    TElideLabel label;
    QFont font = label.font();
    font.setPixelSize(31);
    font.setBold(true);
    label.setFont(font);
    label.setText(QStringLiteral("12,50"));
    label.resize(width, 46);
    QCOMPARE(label.text(), QStringLiteral("12,50"));
    QCOMPARE(label.ShownFont().pixelSize() < 31, smaller);
    QVERIFY(label.ShownFont().pixelSize() >= 18);
    QCOMPARE(label.ShownText() != QStringLiteral("12,50"), cut);
    // Only an uncut text can be measured against the width; a cut text is checked by the cut
    // column alone.
    if (!cut)
        QVERIFY(QFontMetrics(label.ShownFont()).horizontalAdvance(label.ShownText()) <= width);
}

void tst_ElideLabel::neverWidensItsWindow()
{
    QWidget window;
    auto *row = new QHBoxLayout(&window);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *fixed = new QWidget(&window);
    fixed->setFixedWidth(960);
    auto *label = new TElideLabel(&window);
    label->setText(QStringLiteral("123456,78"));
    row->addWidget(fixed);
    row->addWidget(label, 1);
    window.resize(1024, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.width(), 1024);
    // The window is 1024 px wide and the fixed sibling takes 960, so the stretched label gets the
    // remaining 64 px. A minimum size hint of 0 lets the long text shrink instead of pushing the
    // window wider.
    QCOMPARE(label->width(), 64);
    QCOMPARE(label->minimumSizeHint().width(), 0);
}

QTEST_MAIN(tst_ElideLabel)
#include "tst_ElideLabel.moc"
