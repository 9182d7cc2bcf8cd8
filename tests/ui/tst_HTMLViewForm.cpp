/*
 * Tests the HTML viewer form, which shows a file from a temporary folder over the main window and
 * can be closed with its close button. The tests also cover the auto-cancel countdown hooks, where
 * links lead, and the notice shown for a missing file. initTestCase writes the pages once. init
 * shows a fresh main window for each test, and cleanup flushes deferred deletes and then requires
 * the global frmHTMLView pointer to be empty before it drops that window. ShowFile runs the
 * WhenShown callback before it returns, so each test makes its checks and closes the viewer inside
 * that callback, then reads what the callback recorded. Counters hooked into FAutoCancelStartProc
 * and FAutoCancelStopProc record how often the countdown was started or stopped.
 */
#include "../common/TapAt.h"
#include "DialogTestSupport.h"
#include "ui/DataModule.h"
#include "ui/HTMLViewForm.h"
#include "ui/MsgDlgForm.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

using PlateWiseTest::CheckRendered;
using PlateWiseTest::TapAt;

namespace {

// Returns false if the file cannot be opened or nothing was written, so an empty text also counts
// as a failure because write then returns 0.
bool WriteText(const QString &AFileName, const QString &AText)
{
    QFile file(AFileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    return file.write(AText.toUtf8()) > 0;
}

// A heading, a paragraph, one absolute link to another site and one relative link to other.html;
// %1 takes extra body content, which is empty for help.html and 120 paragraphs for long.html.
const QString Page =
    QStringLiteral("<html><body><h1>Ako objednať</h1><p>Priložte kartu.</p>"
                   "<p><a href=\"http://example.com/\">von</a> <a href=\"other.html\">ďalej</a></p>"
                   "%1</body></html>");

// The middle of the first occurrence of AText in the page, in viewport coordinates.
QPoint LinkPoint(QTextBrowser *ABrowser, const QString &AText)
{
    // find gives a null cursor when the text is absent, and the returned (-1, -1) then lies
    // outside the viewport.
    const QTextCursor found = ABrowser->document()->find(AText);
    if (found.isNull())
        return QPoint(-1, -1);
    QTextCursor middle(ABrowser->document());
    // The midpoint of the match, for example 10 for a selection from 8 to 13, lies inside the link
    // text, so the cursor rectangle's centre sits on the anchor.
    middle.setPosition((found.selectionStart() + found.selectionEnd()) / 2);
    return ABrowser->cursorRect(middle).center();
}

} // namespace

// Each slot gets a new main window, while the page folder and the data module live for the whole
// run.
class tst_HTMLViewForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void showsFileAndCloses();
    void closeButtonInertBeforeLoad();
    void autoCancelTimeoutCloses();
    void touchesRestartCountdown();
    void linksStayLocal();
    void missingFile_data();
    void missingFile();
    void demoDocuments_data();
    void demoDocuments();

private:
    // Holds help.html, other.html and long.html until the test object is destroyed.
    QTemporaryDir FDir;
    std::unique_ptr<QWidget> FMain;
    // Created in initTestCase and released only in cleanupTestCase, after every viewer is gone.
    std::unique_ptr<TData> FData;
};

void tst_HTMLViewForm::initTestCase()
{
    // Without a valid folder every later write would fail, so the run stops here.
    QVERIFY(FDir.isValid());
    FData = std::make_unique<TData>();
    // Filling %1 with an empty string removes the placeholder.
    QVERIFY(WriteText(FDir.filePath(QStringLiteral("help.html")), Page.arg(QString())));
    QVERIFY(WriteText(FDir.filePath(QStringLiteral("other.html")),
                      QStringLiteral("<html><body><h1>Druhá strana</h1></body></html>")));
    QString longText;
    // 120 paragraphs make the page taller than the viewer, which gives the scroll bar the range
    // that touchesRestartCountdown needs.
    for (int i = 0; i < 120; ++i)
        longText += QStringLiteral("<p>Riadok %1</p>").arg(i);
    QVERIFY(WriteText(FDir.filePath(QStringLiteral("long.html")), Page.arg(longText)));
}

void tst_HTMLViewForm::init()
{
    FMain = ShowMainWindow();
    QVERIFY(QTest::qWaitForWindowExposed(FMain.get()));
}

void tst_HTMLViewForm::cleanup()
{
    // Viewers free themselves with deleteLater, so pending deletions must run before the
    // registration check, or a viewer that is about to go would still be counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // frmHTMLView is the global pointer to the live viewer, and every test must leave it cleared.
    QVERIFY2(!frmHTMLView, "no viewer stays registered");
    // Viewers are children of the main window, so the window goes last.
    FMain.reset();
}

void tst_HTMLViewForm::cleanupTestCase()
{
    FData.reset();
}

void tst_HTMLViewForm::showsFileAndCloses()
{
    const QString file = FDir.filePath(QStringLiteral("help.html"));
    // The viewer is parented to the main window and not owned by the test; the QPointer only
    // watches for its deletion.
    auto *viewer = new TfrmHTMLView(FMain.get());
    QPointer<TfrmHTMLView> guard(viewer);
    // Constructing a viewer registers it in frmHTMLView.
    QCOMPARE(frmHTMLView.data(), viewer);
    int starts = 0;
    int stops = 0;
    viewer->FAutoCancelStartProc = CountCalls(starts);
    viewer->FAutoCancelStopProc = CountCalls(stops);
    bool checked = false;
    const QRect mainArea = FMain->geometry();
    WhenShown<TfrmHTMLView>([&](TfrmHTMLView *AView) {
        // The viewer keeps the main window's position and width and is 20 pixels shorter.
        QCOMPARE(AView->geometry(), mainArea.adjusted(0, 0, 0, -20));
        QCOMPARE(AView->lblCaption->text(), QStringLiteral("Nápoveda"));
        QCOMPARE(AView->btnClose->text(), QStringLiteral("Zatvoriť"));
        QCOMPARE(AView->btnClose->size(), QSize(130, 60));
        QVERIFY(!AView->btnClose->icon().isNull());
        QVERIFY(AView->Loaded());
        QCOMPARE(AView->URL(), QStringLiteral("file://") + file);
        QVERIFY(AView->WebBrowser->toPlainText().contains(QStringLiteral("Ako objednať")));
        // Showing the page starts the countdown exactly once.
        QCOMPARE(starts, 1);
        QVERIFY(CheckRendered(AView, QStringLiteral("htmlview")));
        checked = true;
        // Tapping close from inside the callback is what ends ShowFile.
        QVERIFY(TapAt(AView->btnClose));
    });
    viewer->ShowFile(file, QStringLiteral("Nápoveda"));
    QVERIFY(checked);
    // Closing stops the countdown once and clears the registration.
    QCOMPARE(stops, 1);
    QVERIFY(!frmHTMLView);
    // The viewer is freed by a deferred delete, so that event must run before the guard empties.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY2(guard.isNull(), "the viewer frees itself");
}

void tst_HTMLViewForm::closeButtonInertBeforeLoad()
{
    // No file is ever shown here, so the test owns the viewer itself.
    auto viewer = std::make_unique<TfrmHTMLView>(FMain.get());
    int stops = 0;
    viewer->FAutoCancelStopProc = CountCalls(stops);
    viewer->show();
    QVERIFY(!viewer->Loaded());
    // Before anything is loaded the close button does nothing: the viewer stays visible and the
    // countdown is not stopped.
    QVERIFY(TapAt(viewer->btnClose));
    QVERIFY(viewer->isVisible());
    QCOMPARE(stops, 0);
    QCOMPARE(frmHTMLView.data(), viewer.get());
    // Destroying the viewer also clears the global pointer.
    viewer.reset();
    QVERIFY(!frmHTMLView);
}

void tst_HTMLViewForm::autoCancelTimeoutCloses()
{
    int stops = 0;
    auto *viewer = new TfrmHTMLView(FMain.get());
    viewer->FAutoCancelStopProc = CountCalls(stops);
    // Calls the timeout directly as if the countdown had run out.
    WhenShown<TfrmHTMLView>([](TfrmHTMLView *) { frmHTMLView->AutoCancelTimeout(); });
    QElapsedTimer clock;
    clock.start();
    viewer->ShowFile(FDir.filePath(QStringLiteral("help.html")), QStringLiteral("Alergény"));
    // The short limit shows that the explicit timeout closed the viewer instead of a real wait.
    QVERIFY(clock.elapsed() < 2500);
    // The main screen, whose countdown ran out, stopped it itself.
    QCOMPARE(stops, 0);
    QVERIFY(!frmHTMLView);
}

void tst_HTMLViewForm::touchesRestartCountdown()
{
    int starts = 0;
    auto *viewer = new TfrmHTMLView(FMain.get());
    viewer->FAutoCancelStartProc = CountCalls(starts);
    // Records the start count after each step; the expected 1, 2, 3, 4 means showing, the page
    // tap, the scroll and the caption tap each restarted the countdown once.
    QList<int> seen;
    WhenShown<TfrmHTMLView>([&](TfrmHTMLView *AView) {
        // A long page finishes its layout later and that moves the scroll bar (a restart of
        // its own); a tap lets events run, so lay the page out and let it settle first.
        QTextDocument *page = AView->WebBrowser->document();
        page->documentLayout()->blockBoundingRect(page->lastBlock());
        QTest::qWait(50);
        seen << starts;
        // The point (300, 300) is taken to lie inside the page's viewport.
        QVERIFY(TapAt(AView->WebBrowser->viewport(), QPoint(300, 300)));
        seen << starts;
        QScrollBar *bar = AView->WebBrowser->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        // Scrolling to the end counts as activity on its own, without a tap.
        bar->setValue(bar->maximum());
        seen << starts;
        QVERIFY(TapAt(AView->lblCaption));
        seen << starts;
        // Ends ShowFile, since nothing else would close the viewer.
        AView->AutoCancelTimeout();
    });
    viewer->ShowFile(FDir.filePath(QStringLiteral("long.html")), QStringLiteral("Nápoveda"));
    QCOMPARE(seen, (QList<int>{1, 2, 3, 4}));
}

void tst_HTMLViewForm::linksStayLocal()
{
    auto *viewer = new TfrmHTMLView(FMain.get());
    QStringList sources;
    WhenShown<TfrmHTMLView>([&sources](TfrmHTMLView *AView) {
        QTextBrowser *browser = AView->WebBrowser;
        // The link's text position must map back to the expected anchor; otherwise the tap would
        // test nothing.
        const QPoint outside = LinkPoint(browser, QStringLiteral("von"));
        QCOMPARE(browser->anchorAt(outside), QStringLiteral("http://example.com/"));
        QVERIFY(TapAt(browser->viewport(), outside));
        // Tapping the outside link leaves the viewer on help.html.
        sources << browser->source().fileName();
        // No page of ours links out of the folder; a crafted link stands for one that does.
        emit browser->anchorClicked(QUrl(QStringLiteral("../../etc/passwd")));
        // A link that climbs out of the folder is also refused, and the source stays help.html.
        sources << browser->source().fileName();
        const QPoint next = LinkPoint(browser, QStringLiteral("ďalej"));
        QCOMPARE(browser->anchorAt(next), QStringLiteral("other.html"));
        // A relative link inside the folder is followed and loads other.html.
        QVERIFY(TapAt(browser->viewport(), next));
        sources << browser->source().fileName();
        QVERIFY(AView->WebBrowser->toPlainText().contains(QStringLiteral("Druhá strana")));
        AView->AutoCancelTimeout();
    });
    viewer->ShowFile(FDir.filePath(QStringLiteral("help.html")), QStringLiteral("Nápoveda"));
    QCOMPARE(sources, (QStringList{QStringLiteral("help.html"), QStringLiteral("help.html"),
                                   QStringLiteral("other.html")}));
}

void tst_HTMLViewForm::missingFile_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("notice");
    // The "<empty>" marker exists because an empty string already selects the folder case.
    QTest::newRow("default help name") << "missing/help.html"
                                       << "Súbor neexistuje (help.html).";
    // %1 is replaced with the folder's own name, since the folder path is known only at run time.
    QTest::newRow("folder instead of file") << ""
                                            << "Súbor neexistuje (%1).";
    QTest::newRow("no name at all") << "<empty>"
                                    << "Súbor neexistuje ().";
}

void tst_HTMLViewForm::missingFile()
{
    QFETCH(QString, file);
    QFETCH(QString, notice);
    if (file == QLatin1String("<empty>")) {
        file.clear();
    } else if (file.isEmpty()) {
        file = FDir.path();
        // For a folder such as /tmp/tst-AbCd, fileName gives "tst-AbCd", so the notice ends with
        // "(tst-AbCd).".
        notice = notice.arg(QFileInfo(file).fileName());
    } else {
        file = FDir.filePath(file);
    }
    int starts = 0;
    auto *viewer = new TfrmHTMLView(FMain.get());
    viewer->FAutoCancelStartProc = CountCalls(starts);
    QPointer<TfrmHTMLView> guard(viewer);
    QString shown;
    // Starts true, so the check below fails if the notice never appears.
    bool viewerShown = true;
    WhenShown<TfrmMsgDlg>([&](TfrmMsgDlg *ADlg) {
        shown = ADlg->lblMsgText->text();
        // The viewer must not be visible while the notice is up.
        viewerShown = guard && guard->isVisible();
        QCOMPARE(ADlg->Kind(), mdkInformation);
        QCOMPARE(ADlg->Buttons().size(), 1);
        // Dismissing the one information button lets ShowFile return.
        QVERIFY(TapAt(ADlg->Buttons().first()));
    });
    viewer->ShowFile(file, QStringLiteral("Nápoveda"));
    QCOMPARE(shown, notice);
    QVERIFY(!viewerShown);
    // With no file to show, the countdown never starts.
    QCOMPARE(starts, 0);
    QVERIFY(!frmHTMLView);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The viewer frees itself even though it never showed a page.
    QVERIFY(guard.isNull());
}

void tst_HTMLViewForm::demoDocuments_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("help") << "help.html"
                          << "Nápoveda"
                          << QStringList{QStringLiteral("Ako objednať jedlo"),
                                         QStringLiteral("Priložte kartu")};
    QTest::newRow("allergens") << "allergens.html"
                               << "Alergény"
                               << QStringList{QStringLiteral("Obilniny obsahujúce lepok"),
                                              QStringLiteral("Mäkkýše")};
}

void tst_HTMLViewForm::demoDocuments()
{
    QFETCH(QString, file);
    QFETCH(QString, caption);
    QFETCH(QStringList, expected);
    // QFINDTESTDATA returns an empty string when the demo file cannot be found, and the name of
    // the missing file is then reported.
    const QString path = QFINDTESTDATA(QStringLiteral("../../demo/") + file);
    QVERIFY2(!path.isEmpty(), qPrintable(file));
    QString text;
    // Starts at -1, so the table count fails if the callback never ran.
    int tables = -1;
    auto *viewer = new TfrmHTMLView(FMain.get());
    WhenShown<TfrmHTMLView>([&](TfrmHTMLView *AView) {
        text = AView->WebBrowser->toPlainText();
        // Counts the tables in the HTML that the browser regenerates, which for the allergen page
        // must come to one.
        tables = AView->WebBrowser->toHtml().count(QStringLiteral("<table"));
        // The reference image is named after the file's base name, for example
        // "htmlview-allergens".
        QVERIFY(CheckRendered(AView, QStringLiteral("htmlview-") + QFileInfo(file).baseName()));
        AView->AutoCancelTimeout();
    });
    viewer->ShowFile(path, caption);
    for (const QString &part : std::as_const(expected))
        QVERIFY2(text.contains(part), qPrintable(part));
    if (file == QLatin1String("allergens.html")) {
        QCOMPARE(tables, 1);
        // The 14 allergens, numbered.
        for (int i = 1; i <= 14; ++i)
            QVERIFY2(text.contains(QString::number(i)), qPrintable(QString::number(i)));
    }
}

QTEST_MAIN(tst_HTMLViewForm)
#include "tst_HTMLViewForm.moc"
