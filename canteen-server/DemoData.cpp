/*
 * Fills a canteen database with a demo data set around a given moment and writes the matching dish
 * and advert pictures. seed() stores settings, the terminal, canteens, categories, dishes,
 * customers and cards, then meal periods with menus, orders, payments and survey questions, all
 * inside one transaction. Menu and order rows go through the file-local Seeder, which keeps one
 * failure flag across its inserts. Pictures are written below AFilesRoot only after the commit,
 * and files already present are left alone. cardLines() turns the shared DemoCards table into
 * readable lines, so the listing and the seeded customers come from one table.
 */
#include "DemoData.h"

#include "CanteenDatabase.h"
#include "DemoCards.h"
#include "DemoPictures.h"
#include "FileFolders.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSqlQuery>
#include <QVariant>

#include <functional>

namespace {

// One catalogue entry, used both for the dish table and for the menu items that offer it.
struct DishDef
{
    const char *code;
    char category;
    const char *name;
    const char *description;
    const char *allergens;
    int priceFull;
    // A negative value is stored as SQL NULL by addItem, and addOrder treats NULL as "no subsidy
    // possible".
    int priceSubv; // -1: no subsidised price
};

// Grouped by category letter. dishesOf() and fillLunch() index into these groups modulo their
// size, so adding or removing entries shifts the daily rotation.
const DishDef lunchDishes[] = {
    {"HJ01", 'A', "Bryndzové halušky so slaninou", "300 g, bryndza, opražená slanina", "1,3,7", 490,
     210},
    {"HJ02", 'A', "Kurací prírodný rezeň", "150 g kuracích pŕs na masle", "7", 560, 260},
    {"HJ03", 'A', "Vyprážaný syr s tatárskou omáčkou", "eidam 120 g", "1,3,7,10", 520, 240},
    {"HJ04", 'A', "Hovädzí guláš", "150 g hovädzieho mäsa, cibuľa, paprika", "1", 590, 290},
    {"HJ05", 'A', "Pečené kuracie stehno", "stehno 250 g, rozmarín, cesnak", "", 540, 250},
    {"HJ06", 'A', "Zeleninové rizoto so syrom", "ryža, sezónna zelenina, parmezán", "7,9", 470,
     190},
    {"HJ07", 'A', "Sviečková na smotane", "hovädzie mäso, smotanová omáčka, brusnice", "1,3,7,9,10",
     620, 320},
    {"HJ08", 'A', "Segedínsky guláš", "bravčové mäso, kyslá kapusta, smotana", "1,7", 550, 260},
    {"PO01", 'B', "Kapustnica s klobásou", "0,33 l", "1,7,9", 140, 40},
    {"PO02", 'B', "Slepačí vývar s rezancami", "0,33 l", "1,3,9", 120, 40},
    {"PO03", 'B', "Šošovicová polievka", "0,33 l", "1,9", 110, 40},
    {"PO04", 'B', "Paradajková polievka", "0,33 l", "1,7", 110, 40},
    {"PO05", 'B', "Fazuľová polievka s údeným mäsom", "0,33 l", "1,9", 130, 40},
    {"PO06", 'B', "Brokolicový krém", "0,33 l", "7", 120, 40},
    {"PR01", 'C', "Varené zemiaky s maslom", "200 g", "7", 90, 30},
    {"PR02", 'C', "Dusená ryža", "200 g", "", 80, 30},
    {"PR03", 'C', "Hranolky", "150 g", "", 120, 50},
    {"PR04", 'C', "Zemiaková kaša", "200 g", "7", 100, 30},
    {"PR05", 'C', "Knedľa", "4 kusy", "1,3,7", 90, 30},
    {"SA01", 'D', "Uhorkový šalát", "150 g", "", 110, -1},
    {"SA02", 'D', "Miešaný zeleninový šalát", "150 g", "", 130, -1},
    {"SA03", 'D', "Kapustový šalát s mrkvou", "150 g", "", 100, -1},
    {"SA04", 'D', "Paradajkový šalát s cibuľou", "150 g", "", 120, -1},
    {"DE01", 'E', "Jablkový závin", "1 kus", "1,3,7", 150, -1},
    {"DE02", 'E', "Palacinky s džemom", "2 kusy", "1,3,7", 170, -1},
    {"DE03", 'E', "Tvarohový koláč", "1 kus", "1,3,7", 160, -1},
    {"DE04", 'E', "Ovocný jogurt", "150 g", "7", 90, -1},
    {"NA01", 'F', "Minerálna voda", "0,5 l", "", 60, -1},
    {"NA02", 'F', "Pomarančový džús", "0,25 l", "", 90, -1},
    {"NA03", 'F', "Čaj s citrónom", "0,3 l", "", 50, -1},
    {"NA04", 'F', "Kofola", "0,3 l", "", 80, -1},
};

// Breakfast dishes get pictures and dish rows like the lunch ones, but dishesOf() never returns
// them, so they appear only on breakfast menus.
const DishDef breakfastDishes[] = {
    {"RA01", 'A', "Praženica z troch vajec s chlebom", "3 vajcia, pažítka, chlieb", "1,3", 280,
     120},
    {"RA02", 'A', "Ovsená kaša s ovocím", "ovsené vločky, mlieko, sezónne ovocie", "1,7", 220, 100},
    {"RA03", 'A', "Šunková bageta", "šunka, syr, zelenina", "1,7", 260, 110},
};

// Code and display-name pairs. The codes must match the category letters used in the dish tables.
const char *const categories[][2] = {
    {"A", "Hlavné jedlo"}, {"B", "Polievka"}, {"C", "Príloha"},
    {"D", "Šalát"},        {"E", "Dezert"},   {"F", "Nápoj"},
};

const char *const dateFormat = "yyyy-MM-dd";
const char *const dateTimeFormat = "yyyy-MM-dd HH:mm:ss";

// The literals in this file contain non-ASCII text, so every one goes through UTF-8 decoding
// rather than Latin-1.
QString text(const char *AUtf8)
{
    return QString::fromUtf8(AUtf8);
}

// Scans lunchDishes only, in table order. The pointers stay valid because the table is a static
// array.
QList<const DishDef *> dishesOf(char ACategory)
{
    QList<const DishDef *> result;
    for (const DishDef &dish : lunchDishes) {
        if (dish.category == ACategory)
            result.append(&dish);
    }
    return result;
}

// Writes menus, orders and payments for seed(). FOk becomes false when a meal, menu item or order
// header insert fails, or when addOrder cannot find a requested menu number. seed() checks it
// once, before commit.
class Seeder
{
public:
    Seeder(CanteenDatabase &ADb, const QDateTime &ANow)
        : FDb(ADb)
        , FNow(ANow)
    {}

    // AStart and AEnd are minutes after midnight, as minutes_close 1439 (23:59) shows. For
    // example, 660 and 840 give 11:00 to 14:00, which matches the lunch notice.
    qint64 addMeal(const QString &ACanteen, const QString &ACode, const QString &AName,
                   const QDate &ADate, int AStart, int AEnd, const QString &ANotice)
    {
        // Ordering closes at 23:59 of the day before, so tomorrow stays open all day today.
        QSqlQuery q = FDb.exec(
            QStringLiteral("INSERT INTO meal(canteen, code, name, date,"
                           " minutes_start, minutes_end, minutes_close,"
                           " day_close, notice)"
                           " VALUES(?, ?, ?, ?, ?, ?, 1439, 1, ?)"),
            {ACanteen, ACode, AName, ADate.toString(text(dateFormat)), AStart, AEnd, ANotice});
        if (!q.isActive())
            FOk = false;
        // The id is read even after a failed insert. The failure is reported only through FOk.
        return q.lastInsertId().toLongLong();
    }

    void addItem(qint64 AMealId, int ANumber, const DishDef &ADish, int APortions)
    {
        // Category is stored as a one-letter string, the same form that addOrder later lowercases
        // into a limit_ column name.
        const QSqlQuery q =
            FDb.exec(QStringLiteral("INSERT INTO menu_item(meal_id, category, number, dish,"
                                    " price_full, price_subv, portions)"
                                    " VALUES(?, ?, ?, ?, ?, ?, ?)"),
                     {AMealId, QString(QLatin1Char(ADish.category)), ANumber, text(ADish.code),
                      ADish.priceFull, ADish.priceSubv < 0 ? QVariant() : QVariant(ADish.priceSubv),
                      APortions});
        if (!q.isActive())
            FOk = false;
    }

    // A lunch menu that rotates through the catalogue from day to day.
    void fillLunch(qint64 AMealId, int ARotation, bool ASoldOutDish)
    {
        // Sixteen items per lunch, numbered 1 to 16 in this category order: 4 main dishes, 2
        // soups, 3 sides, 2 salads, 2 desserts and 3 drinks.
        const struct
        {
            char category;
            int count;
        } plan[] = {{'A', 4}, {'B', 2}, {'C', 3}, {'D', 2}, {'E', 2}, {'F', 3}};
        int number = 1;
        for (const auto &step : plan) {
            const QList<const DishDef *> dishes = dishesOf(step.category);
            for (int i = 0; i < step.count; ++i) {
                // With rotation 5, the eight main dishes give indexes 5, 6, 7 and 0, while the six
                // soups give 5 and 0.
                const DishDef *dish = dishes.at((ARotation + i) % dishes.size());
                // Only the fourth main dish (number 4) can be sold out. pick() then skips it
                // because it has no portions left.
                const bool soldOut = ASoldOutDish && step.category == 'A' && i == step.count - 1;
                // Portions vary by number. Number 1 gets 40 + 7 % 45 = 47, and number 7 gets 40 +
                // 49 % 45 = 44.
                addItem(AMealId, number, *dish, soldOut ? 0 : 40 + (number * 7) % 45);
                ++number;
            }
        }
    }

    // Numbers 1 to 3 are the breakfast dishes. Numbers 4 to 6 reuse DE04, NA02 and NA03 from the
    // lunch catalogue. Every item gets 30 portions.
    void fillBreakfast(qint64 AMealId)
    {
        int number = 1;
        for (const DishDef &dish : breakfastDishes)
            addItem(AMealId, number++, dish, 30);
        for (const char *code : {"DE04", "NA02", "NA03"}) {
            for (const DishDef &dish : lunchDishes) {
                if (qstrcmp(dish.code, code) == 0)
                    addItem(AMealId, number++, dish, 30);
            }
        }
    }

    // Stores an order as the server would have accepted it: subsidised prices where the
    // customer has an entitlement, a payment movement at ATime.
    qint64 addOrder(const QString &APid, const QString &ACard, qint64 AMealId,
                    const QList<int> &ANumbers, const QDateTime &ATime, bool ADelivered,
                    bool AExchange, bool AStorno)
    {
        // The total is only known after every row is priced, so rows are collected first and
        // written after the order header has its id.
        qint64 total = 0;
        struct Row
        {
            QString category, dish;
            int number;
            qint64 price;
            bool subsidised;
        };
        QList<Row> rows;
        for (const int number : ANumbers) {
            QSqlQuery item = FDb.exec(QStringLiteral("SELECT category, dish, price_full,"
                                                     " price_subv FROM menu_item"
                                                     " WHERE meal_id = ? AND number = ?"),
                                      {AMealId, number});
            // An unknown menu number marks the seed as failed, but the remaining numbers are still
            // ordered.
            if (!item.next()) {
                FOk = false;
                continue;
            }
            const QString category = item.value(0).toString();
            // The category letter picks the column, so an 'A' item reads limit_a. The entitlement
            // is only tested for being positive and is never decremented, so each matching row is
            // subsidised.
            const int entitlement =
                FDb.value(QStringLiteral("SELECT limit_%1 FROM customer WHERE pid = ?")
                              .arg(category.toLower()),
                          {APid})
                    .toInt();
            const bool subsidised = entitlement > 0 && !item.value(3).isNull();
            // For example, customer 1001 has limit_a 1. HJ01 then costs 210 instead of 490, while
            // a salad with NULL price_subv stays at the full price.
            const qint64 price =
                subsidised ? item.value(3).toLongLong() : item.value(2).toLongLong();
            rows.append({category, item.value(1).toString(), number, price, subsidised});
            total += price;
        }
        const QString time = ATime.toString(text(dateTimeFormat));
        QSqlQuery q =
            FDb.exec(QStringLiteral("INSERT INTO orders(pid, card, meal_id, price,"
                                    " created, storno, exchange, delivered, terminal)"
                                    " VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                     {APid, ACard, AMealId, total, time, AStorno ? 1 : 0, AExchange ? 1 : 0,
                      ADelivered ? 1 : 0, QString::fromLatin1(DemoTerminalCode)});
        if (!q.isActive()) {
            FOk = false;
            return 0;
        }
        const qint64 id = q.lastInsertId().toLongLong();
        for (const Row &row : std::as_const(rows))
            FDb.exec(QStringLiteral("INSERT INTO order_row(order_id, category, number, dish,"
                                    " price, subsidised) VALUES(?, ?, ?, ?, ?, ?)"),
                     {id, row.category, row.number, row.dish, row.price, row.subsidised ? 1 : 0});
        // The movement records the meal's canteen, read back from the meal row.
        const QString canteen =
            FDb.value(QStringLiteral("SELECT canteen FROM meal WHERE id = ?"), {AMealId})
                .toString();
        // Payments are stored as negative amounts that mirror the order total. The storno flag is
        // copied, so a cancelled order keeps its movement marked as cancelled.
        FDb.exec(QStringLiteral("INSERT INTO movement(pid, time, card, kind, kind_name, canteen,"
                                " meal_id, amount, storno, order_id)"
                                " VALUES(?, ?, ?, 'OBJ', 'Objednávka', ?, ?, ?, ?, ?)"),
                 {APid, time, ACard, canteen, AMealId, -total, AStorno ? 1 : 0, id});
        return id;
    }

    // Deposits are positive movements with no card, meal or order attached.
    void addCredit(const QString &APid, const QDateTime &ATime, qint64 AAmount)
    {
        FDb.exec(QStringLiteral("INSERT INTO movement(pid, time, kind, kind_name, amount)"
                                " VALUES(?, ?, 'VKL', 'Vklad na účet', ?)"),
                 {APid, ATime.toString(text(dateTimeFormat)), AAmount});
    }

    // The numbers of the first dish of each wanted category that has portions left.
    QList<int> pick(qint64 AMealId, const QString &ACategories)
    {
        QList<int> numbers;
        // Results follow the order of the characters in ACategories. A category with nothing left
        // in stock is skipped, so the list can be shorter than the string.
        for (const QChar category : ACategories) {
            const QVariant number =
                FDb.value(QStringLiteral("SELECT number FROM menu_item WHERE meal_id = ?"
                                         " AND category = ? AND portions > 0"
                                         " ORDER BY number LIMIT 1"),
                          {AMealId, QString(category)});
            if (!number.isNull())
                numbers.append(number.toInt());
        }
        return numbers;
    }

    bool ok() const { return FOk; }

private:
    CanteenDatabase &FDb;
    // Stored by the constructor but not read by any member shown here.
    QDateTime FNow;
    bool FOk = true;
};

// Pictures already in place (drawn earlier or replaced by the operator) are kept.
bool savePicture(const std::function<QImage()> &ADraw, const QString &APath)
{
    // The draw function runs only when the file is missing, so reruns cost little and hand-edited
    // pictures are kept.
    if (QFileInfo::exists(APath))
        return true;
    // Light compression: seeding runs at every test server start, and size hardly matters.
    if (ADraw().save(APath, "PNG", 80))
        return true;
    // The failure is logged and reported to the caller, but the loops in seed() go on with the
    // next picture.
    qWarning().noquote() << "!!DemoData: cannot write" << APath;
    return false;
}

} // namespace

bool DemoData::seed(CanteenDatabase &ADb, const QString &AFilesRoot, const QDateTime &ANow,
                    const QString &ATerminal, const QString &APassword)
{
    // Returns false without writing anything if the transaction cannot start. Everything up to the
    // commit below is undone together.
    if (!ADb.transaction())
        return false;
    Seeder seeder(ADb, ANow);
    const QDate today = ANow.date();

    ADb.setSetting(QStringLiteral("api_version"), QStringLiteral("1.0"));
    ADb.setSetting(QStringLiteral("exchange_enabled"), QStringLiteral("true"));
    // Uses the terminal code and password the caller passes in. Demo orders still carry
    // DemoTerminalCode.
    ADb.upsertTerminal(ATerminal, APassword, text("Demo terminál"));

    // J01 is flagged mandatory with sort 1. J02 is not mandatory and has sort 2.
    ADb.exec(QStringLiteral("INSERT INTO canteen(code, name, mandatory, sort) VALUES"
                            " ('J01', ?, 1, 1), ('J02', ?, 0, 2)"),
             {text("Jedáleň Centrum"), text("Jedáleň Sever")});
    for (const auto &category : categories)
        ADb.exec(QStringLiteral("INSERT INTO category(code, name) VALUES(?, ?)"),
                 {text(category[0]), text(category[1])});
    for (const DishDef &dish : lunchDishes)
        ADb.exec(QStringLiteral("INSERT INTO dish(code, category, name, description, allergens)"
                                " VALUES(?, ?, ?, ?, ?)"),
                 {text(dish.code), QString(QLatin1Char(dish.category)), text(dish.name),
                  text(dish.description), text(dish.allergens)});
    for (const DishDef &dish : breakfastDishes)
        ADb.exec(QStringLiteral("INSERT INTO dish(code, category, name, description, allergens)"
                                " VALUES(?, ?, ?, ?, ?)"),
                 {text(dish.code), QString(QLatin1Char(dish.category)), text(dish.name),
                  text(dish.description), text(dish.allergens)});

    // Validity runs from January 1 of the year before last to December 31 of the year after next,
    // so customers stay valid around any ANow.
    const QString validFrom = QDate(today.year() - 2, 1, 1).toString(text(dateFormat));
    const QString validTo = QDate(today.year() + 2, 12, 31).toString(text(dateFormat));
    const struct
    {
        const char *pid;
        bool orderingSelf;
        int limitDay, limitMonth;
        QVariant claimTransfer;
        // Values for limit_a to limit_f, in category letter order A to F.
        int entitlement[6];
    } people[] = {
        {"1001", true, 800, 0, QVariant(2), {1, 1, 0, 0, 0, 0}},
        {"1002", true, 650, 9000, QVariant(), {1, 0, 0, 0, 0, 0}},
        {"1003", true, 0, 0, QVariant(), {0, 0, 0, 0, 0, 0}},
        {"1004", false, 600, 6000, QVariant(), {0, 0, 0, 0, 0, 0}},
    };
    // A card gets a customer row and a card row only when its pid is non-empty and also appears in
    // people. Any other card stays unknown to the database.
    for (const DemoCard &card : DemoCards) {
        if (qstrlen(card.pid) == 0)
            continue;
        for (const auto &person : people) {
            if (qstrcmp(person.pid, card.pid) != 0)
                continue;
            ADb.exec(QStringLiteral("INSERT INTO customer(pid, name, canteen, account_type,"
                                    " ordering_self, ordering_others, valid_from, valid_to,"
                                    " limit_day, limit_month, claim_transfer, limit_a, limit_b,"
                                    " limit_c, limit_d, limit_e, limit_f)"
                                    " VALUES(?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                     {text(card.pid), text(card.name), text(card.canteen), text(card.accountType),
                      person.orderingSelf ? 1 : 0, validFrom, validTo, person.limitDay,
                      person.limitMonth, person.claimTransfer, person.entitlement[0],
                      person.entitlement[1], person.entitlement[2], person.entitlement[3],
                      person.entitlement[4], person.entitlement[5]});
            ADb.exec(QStringLiteral("INSERT INTO card(number, pid) VALUES(?, ?)"),
                     {text(card.card), text(card.pid)});
        }
    }

    // Meal periods: the last eight working days (history), today, and the next five working days.
    QList<QDate> past;
    // Walks back from yesterday and skips Saturdays and Sundays (Qt day numbers 6 and 7).
    // Prepending keeps the eight days in ascending order.
    for (QDate day = today.addDays(-1); past.size() < 8; day = day.addDays(-1)) {
        if (day.dayOfWeek() <= 5)
            past.prepend(day);
    }
    // Today is always included, even on a weekend. Five working days follow it.
    QList<QDate> coming{today};
    for (QDate day = today.addDays(1); coming.size() < 6; day = day.addDays(1)) {
        if (day.dayOfWeek() <= 5)
            coming.append(day);
    }
    const QString lunchNotice = text("Obedy vydávame od 11:00 do 14:00.\r\n"
                                     "Zloženie a alergény nájdete pod tlačidlom Alergény.");
    QHash<QDate, qint64> lunchJ01;
    QHash<QDate, qint64> lunchJ02;
    // Incremented before use, so the oldest past day gets rotation 1. Adjacent days therefore
    // differ by one dish in each category.
    int rotation = 0;
    for (const QDate &day : past + coming) {
        ++rotation;
        // Breakfast exists only from today on, and only in J01.
        if (day >= today) {
            const qint64 breakfast = seeder.addMeal(QStringLiteral("J01"), QStringLiteral("RA"),
                                                    text("Raňajky"), day, 390, 540, QString());
            seeder.fillBreakfast(breakfast);
        }
        const qint64 j01 = seeder.addMeal(QStringLiteral("J01"), QStringLiteral("OB"), text("Obed"),
                                          day, 660, 840, lunchNotice);
        seeder.fillLunch(j01, rotation, false);
        lunchJ01.insert(day, j01);
        const qint64 j02 = seeder.addMeal(QStringLiteral("J02"), QStringLiteral("OB"), text("Obed"),
                                          day, 690, 870, QString());
        // J02 starts three dishes further on. On even rotations its fourth main dish is sold out.
        seeder.fillLunch(j02, rotation + 3, rotation % 2 == 0);
        lunchJ02.insert(day, j02);
    }

    // Money and history.
    const QDate thisMonth(today.year(), today.month(), 1);
    // Customer 1001 receives two deposits, 4000 on the first of last month and 5000 on the first
    // of this month, both at 07:30.
    seeder.addCredit(QStringLiteral("1001"), QDateTime(thisMonth.addMonths(-1), QTime(7, 30)),
                     4000);
    seeder.addCredit(QStringLiteral("1001"), QDateTime(thisMonth, QTime(7, 30)), 5000);
    // Each past day gets a 1001 order in J01 for a main dish and soup, ordered the day before at
    // 12:15. The fourth day (index 3) is cancelled and undelivered, and every other day is
    // delivered.
    for (int i = 0; i < past.size(); ++i) {
        const QDate &day = past.at(i);
        const QDateTime orderedAt(day.addDays(-1), QTime(12, 15));
        seeder.addOrder(QStringLiteral("1001"), QStringLiteral("1234567890"), lunchJ01.value(day),
                        seeder.pick(lunchJ01.value(day), QStringLiteral("AB")), orderedAt, i != 3,
                        false, i == 3);
        // Customer 1002 orders only on even indexes, taking a main dish and a side in J02.
        if (i % 2 == 0)
            seeder.addOrder(QStringLiteral("1002"), QStringLiteral("2345678901"),
                            lunchJ02.value(day),
                            seeder.pick(lunchJ02.value(day), QStringLiteral("AC")), orderedAt, true,
                            false, false);
    }
    const QDateTime yesterdayAfternoon(today.addDays(-1), QTime(15, 0));
    // Today's orders are undelivered, so the terminal can still hand them out.
    seeder.addOrder(QStringLiteral("1001"), QStringLiteral("1234567890"), lunchJ01.value(today),
                    seeder.pick(lunchJ01.value(today), QStringLiteral("ABC")), yesterdayAfternoon,
                    false, false, false);
    // This order is stored with the exchange flag set.
    seeder.addOrder(QStringLiteral("1002"), QStringLiteral("2345678901"), lunchJ01.value(today),
                    seeder.pick(lunchJ01.value(today), QStringLiteral("AC")), yesterdayAfternoon,
                    false, true, false);
    // coming.at(1) is the first working day after today. This order was placed an hour before
    // ANow, so it stays open.
    seeder.addOrder(QStringLiteral("1001"), QStringLiteral("1234567890"),
                    lunchJ01.value(coming.at(1)),
                    seeder.pick(lunchJ01.value(coming.at(1)), QStringLiteral("AC")),
                    ANow.addSecs(-3600), false, false, false);

    const struct
    {
        const char *code, *title, *text, *type;
    } questions[] = {
        {"Q1", "Chuť jedla", "Ako Vám dnes chutil obed?", "5"},
        {"Q2", "Veľkosť porcie", "Bola porcia dostatočne veľká?", "3"},
        {"Q3", "Prostredie", "Ste spokojný s čistotou\r\na prostredím jedálne?", "2"},
    };
    // ++sort numbers the questions 1, 2 and 3 in table order.
    int sort = 0;
    for (const auto &question : questions)
        ADb.exec(QStringLiteral("INSERT INTO question(code, title, text, type, sort)"
                                " VALUES(?, ?, ?, ?, ?)"),
                 {text(question.code), text(question.title), text(question.text),
                  text(question.type), ++sort});

    // Both seeder failures and a failed commit roll back. Errors from the unchecked exec calls
    // above do not reach this test.
    if (!seeder.ok() || !ADb.commit()) {
        ADb.rollback();
        qWarning() << "!!DemoData.seed: the demo data could not be stored";
        return false;
    }

    // Pictures named by dish code, as the terminal looks them up.
    bool ok = FileFolders::createStandardFolders(AFilesRoot);
    const QString pictures = AFilesRoot + QLatin1Char('/') + text(FileFolders::PictureFolder);
    // The captured references are used only during the synchronous savePicture call, while the
    // loop variable still exists.
    const auto saveDishPicture = [&pictures](const DishDef &ADish) {
        return savePicture(
            [&ADish]() {
                return DemoPictures::dish(text(ADish.code), QLatin1Char(ADish.category),
                                          text(ADish.name));
            },
            pictures + QLatin1Char('/') + text(ADish.code) + QStringLiteral(".png"));
    };
    // &= keeps going after a failure, so every picture is attempted and any single failure clears
    // ok.
    for (const DishDef &dish : lunchDishes)
        ok &= saveDishPicture(dish);
    for (const DishDef &dish : breakfastDishes)
        ok &= saveDishPicture(dish);
    const QString adverts = AFilesRoot + QLatin1Char('/') + text(FileFolders::AdvertFolder);
    const struct
    {
        const char *title, *text;
        QColor color;
    } cards[] = {
        {"Týždeň talianskej kuchyne", "Od pondelka pizza, lasagne a cestoviny za zvýhodnené ceny.",
         QColor(0x2E, 0x8B, 0x57)},
        {"Objednávajte vopred", "Obed si objednajte najneskôr deň vopred do polnoci.",
         QColor(0xFF, 0x6E, 0x00)},
        {"Burza jedál", "Nestihnete obed? Ponúknite ho kolegom v burze jedál.",
         QColor(0x46, 0x98, 0xCB)},
    };
    int index = 0;
    for (const auto &card : cards)
        ok &= savePicture(
            [&card]() {
                return DemoPictures::advert(text(card.title), text(card.text), card.color);
            },
            adverts + QStringLiteral("/advert_%1.png").arg(++index, 2, 10, QLatin1Char('0')));
    return ok;
}

// Produces one line per DemoCards entry, in table order. Cards with an empty pid are shown as
// unknown.
QStringList DemoData::cardLines()
{
    QStringList lines;
    for (const DemoCard &card : DemoCards) {
        // An empty pid marks a card the server does not know.
        if (qstrlen(card.pid) == 0)
            lines.append(
                QStringLiteral("demo card %1: unknown card (pid UNATTACHED)").arg(text(card.card)));
        else
            lines.append(
                QStringLiteral("demo card %1: %2, pid %3, account type %4, home canteen"
                               " %5 - %6")
                    .arg(text(card.card), text(card.name), text(card.pid), text(card.accountType),
                         qstrlen(card.canteen) ? text(card.canteen) : QStringLiteral("(none)"),
                         text(card.note)));
    }
    return lines;
}
