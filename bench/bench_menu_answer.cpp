// Applying a "menu" answer of 60 dishes to the domain objects: time per answer and MB/s. The
// same answer with a comment in it shows the cost of the full XML reader, which takes every
// answer the plain reader of SimpleXml leaves to it.

#include "model/FoodClasses.h"
#include "server/RESTSynchroModule.h"
#include "server/SimpleXml.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>
#include <vector>

namespace {

QString MenuAnswer(int ADishes)
{
    QString xml = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<menu>\n"
        "  <notice>Dnes varíme z lokálnych surovín.&#xD;#$AĎakujeme za návštevu.</notice>\n"
        "  <limits><limitAmountDay>5.50</limitAmountDay><limitAmountMonth>120.00"
        "</limitAmountMonth><limitA>1</limitA><limitB>1</limitB><limitC>0</limitC><limitD>0"
        "</limitD><limitE>0</limitE><limitF>0</limitF><claimTransfer>2</claimTransfer></limits>\n");
    const QString categories = QStringLiteral("ABCDEF");
    const QStringList names = {QStringLiteral("Hlavné jedlo"), QStringLiteral("Polievka"),
                               QStringLiteral("Príloha 1"),    QStringLiteral("Príloha 2"),
                               QStringLiteral("Príloha 3"),    QStringLiteral("Príloha 4")};
    for (int i = 0; i < ADishes; ++i) {
        const int c = i % categories.size();
        // arg fills every occurrence of the lowest remaining marker, so %3 fills number, code and
        // name alike.
        xml +=
            QStringLiteral("  <row><pxCode>%1</pxCode><pxName>%2</pxName><number>%3</number>"
                           "<code>D%3</code><name>Bravčový rezeň s opekanými zemiakmi č. %3</name>"
                           "<description>150 g mäsa, 200 g prílohy, zeleninová obloha &amp; dresing"
                           "</description><allergens>1, 3, 7</allergens><priceFull>4.%4</priceFull>"
                           "<priceSubvenced>1.%4</priceSubvenced><remains>%5</remains></row>\n")
                .arg(categories.at(c))
                .arg(names.at(c))
                .arg(i + 1)
                .arg(10 + i % 80)
                .arg(i % 7);
    }
    xml += QStringLiteral("</menu>\n");
    return xml;
}

double Median(std::vector<double> AValues)
{
    std::sort(AValues.begin(), AValues.end());
    return AValues[AValues.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The global menu exists before the module runs and is deleted at the end.
    FoodMenu = new TFoodMenu(nullptr);
    TRESTSynchro module;

    const QString xml = MenuAnswer(60);
    QString commented = xml;
    // The offset 6 is the length of "<menu>", so the comment becomes the first content inside the
    // root element.
    commented.insert(commented.indexOf(QLatin1String("<menu>")) + 6, QLatin1String("<!-- -->"));
    // The size is in UTF-8, where each accented letter takes two bytes.
    const double megabytes = xml.toUtf8().size() / (1024.0 * 1024.0);
    const int rounds = 5;
    const int perRound = 400;

    std::vector<double> applyUs;
    std::vector<double> parseUs;
    std::vector<double> fullReaderUs;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < perRound; ++i) {
            // Emptying the menu first means every answer is applied from the same empty state.
            FoodMenu->Init();
            module.ProcessXMLText(xml);
        }
        // Nanoseconds for 400 answers become microseconds per answer.
        applyUs.push_back(clock.nsecsElapsed() / 1000.0 / perRound);

        clock.restart();
        for (int i = 0; i < perRound; ++i) {
            TXmlDocument doc;
            doc.LoadFromText(xml);
        }
        parseUs.push_back(clock.nsecsElapsed() / 1000.0 / perRound);

        clock.restart();
        for (int i = 0; i < perRound; ++i) {
            TXmlDocument doc;
            doc.LoadFromText(commented);
        }
        fullReaderUs.push_back(clock.nsecsElapsed() / 1000.0 / perRound);
    }
    // The last applied answer must have left exactly 60 dishes, or the timings measured nothing.
    if (FoodMenu->Count() != 60) {
        QTextStream(stderr) << "menu not applied: " << FoodMenu->Count() << " dishes\n";
        return 1;
    }

    // With five rounds, the median is index 2, the true middle value.
    const double apply = Median(applyUs);
    const double parse = Median(parseUs);
    const double fullReader = Median(fullReaderUs);
    QTextStream out(stdout);
    out << "menu answer: 60 dishes, " << xml.toUtf8().size() << " bytes of XML\n";
    // Throughput is the answer's size in MB divided by the seconds one answer takes.
    out << QStringLiteral("  parse + apply: %1 us per answer, %2 MB/s (median of %3 x %4)\n")
               .arg(apply, 0, 'f', 1)
               .arg(megabytes / (apply / 1e6), 0, 'f', 1)
               .arg(rounds)
               .arg(perRound);
    out << QStringLiteral("  parse only:    %1 us per answer, %2 MB/s\n")
               .arg(parse, 0, 'f', 1)
               .arg(megabytes / (parse / 1e6), 0, 'f', 1);
    out << QStringLiteral("  parse only, full XML reader (with a comment): %1 us, %2 MB/s\n")
               .arg(fullReader, 0, 'f', 1)
               .arg(megabytes / (fullReader / 1e6), 0, 'f', 1);
    delete FoodMenu;
    FoodMenu = nullptr;
    return 0;
}
