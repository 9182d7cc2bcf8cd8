/*
 * Unit tests for TCustomer. They cover how SetValues turns the server's text fields into typed
 * values: ordering flags from "true" in any case, and "yyyy-MM-dd" dates into the doubles
 * DateUtil::FromQDate gives, with 0.0 when a date is empty or unreadable. They also cover how a
 * pid of "unattached" in any case is ignored, how Clear resets every field except canteen and
 * account type, and how DisplayName picks between name and pid.
 */
#include "core/ConfigClass.h"
#include "model/CustomerClass.h"

#include <QtTest>

class tst_CustomerClass : public QObject
{
    Q_OBJECT

private slots:
    // Every test starts with no configuration loaded.
    void init() { Config = nullptr; }

    void createdEmpty();
    void setValuesConverts();
    void setValuesFlags_data();
    void setValuesFlags();
    void unattachedChangesNothing_data();
    void unattachedChangesNothing();
    void clearKeepsCanteenAndAccountType();
    void displayName();

private:
    // A known customer: both ordering flags on and a 2024 validity span. The canteen "K1" and
    // account type "D" are the values the Clear tests expect to survive.
    static void fill(TCustomer &ACustomer)
    {
        ACustomer.SetValues(QStringLiteral("P100"), QStringLiteral("Ján Novák"),
                            QStringLiteral("K1"), QStringLiteral("D"), QStringLiteral("true"),
                            QStringLiteral("true"), QStringLiteral("2024-01-01"),
                            QStringLiteral("2024-12-31"));
    }
};

void tst_CustomerClass::createdEmpty()
{
    // A new customer has empty strings, false flags and 0.0 for both dates.
    const TCustomer customer;
    QVERIFY(customer.Pid().isEmpty());
    QVERIFY(customer.Card().isEmpty());
    QVERIFY(customer.Name().isEmpty());
    QVERIFY(customer.Canteen().isEmpty());
    QVERIFY(customer.AccountType().isEmpty());
    QVERIFY(!customer.OrderingSelf());
    QVERIFY(!customer.OrderingOthers());
    QCOMPARE(customer.ValidFrom(), 0.0);
    QCOMPARE(customer.ValidTo(), 0.0);
}

void tst_CustomerClass::setValuesConverts()
{
    TCustomer customer;
    customer.SetCard(QStringLiteral("00AB12"));
    fill(customer);
    QCOMPARE(customer.Pid(), QStringLiteral("P100"));
    QCOMPARE(customer.Name(), QStringLiteral("Ján Novák"));
    QCOMPARE(customer.Canteen(), QStringLiteral("K1"));
    QCOMPARE(customer.AccountType(), QStringLiteral("D"));
    QVERIFY(customer.OrderingSelf());
    QVERIFY(customer.OrderingOthers());
    // Dates compare as the double FromQDate yields for the same day, so SetValues must parse the
    // ISO text into that value.
    QCOMPARE(customer.ValidFrom(), DateUtil::FromQDate(QDate(2024, 1, 1)));
    QCOMPARE(customer.ValidTo(), DateUtil::FromQDate(QDate(2024, 12, 31)));
    QCOMPARE(customer.Card(), QStringLiteral("00AB12")); // the answer never touches the card
}

void tst_CustomerClass::setValuesFlags_data()
{
    QTest::addColumn<QString>("orderingSelf");
    QTest::addColumn<QString>("validFrom");
    QTest::addColumn<bool>("expectedSelf");
    QTest::addColumn<double>("expectedFrom");
    // Only the word true counts, in any case: "1" and "yes" read as false. A dotted day-first date
    // reads as 0.0, just as an empty one does.
    QTest::newRow("TRUE") << "TRUE"
                          << "2024-03-05" << true << DateUtil::FromQDate(QDate(2024, 3, 5));
    QTest::newRow("1") << "1"
                       << "2024-03-05" << false << DateUtil::FromQDate(QDate(2024, 3, 5));
    QTest::newRow("yes") << "yes"
                         << "" << false << 0.0;
    QTest::newRow("unreadable date") << "true"
                                     << "05.03.2024" << true << 0.0;
}

void tst_CustomerClass::setValuesFlags()
{
    QFETCH(QString, orderingSelf);
    QFETCH(QString, validFrom);
    QFETCH(bool, expectedSelf);
    QFETCH(double, expectedFrom);
    TCustomer customer;
    // "x" for the second flag must read as false, and an empty ValidTo must give 0.0.
    customer.SetValues(QStringLiteral("P1"), QStringLiteral("N"), QString(), QString(),
                       orderingSelf, QStringLiteral("x"), validFrom, QString());
    QCOMPARE(customer.OrderingSelf(), expectedSelf);
    QVERIFY(!customer.OrderingOthers());
    QCOMPARE(customer.ValidFrom(), expectedFrom);
    QCOMPARE(customer.ValidTo(), 0.0);
}

void tst_CustomerClass::unattachedChangesNothing_data()
{
    QTest::addColumn<QString>("pid");
    // Three spellings show that the placeholder pid is matched regardless of case.
    QTest::newRow("upper") << "UNATTACHED";
    QTest::newRow("lower") << "unattached";
    QTest::newRow("mixed") << "Unattached";
}

void tst_CustomerClass::unattachedChangesNothing()
{
    QFETCH(QString, pid);
    TCustomer customer;
    fill(customer);
    // Cleared first, so every field asserted afterwards shows what Clear left. The new "K9" and
    // "X" are dropped together with the name, flags and dates.
    customer.Clear();
    customer.SetValues(pid, QStringLiteral("Somebody"), QStringLiteral("K9"), QStringLiteral("X"),
                       QStringLiteral("true"), QStringLiteral("true"), QStringLiteral("2025-01-01"),
                       QStringLiteral("2025-01-02"));
    QVERIFY(customer.Pid().isEmpty());
    QVERIFY(customer.Name().isEmpty());
    QVERIFY(!customer.OrderingSelf());
    QVERIFY(!customer.OrderingOthers());
    QCOMPARE(customer.ValidFrom(), 0.0);
    // The previous customer's values survive, as Clear leaves them.
    QCOMPARE(customer.Canteen(), QStringLiteral("K1"));
    QCOMPARE(customer.AccountType(), QStringLiteral("D"));
}

void tst_CustomerClass::clearKeepsCanteenAndAccountType()
{
    TCustomer customer;
    fill(customer);
    customer.SetCard(QStringLiteral("123"));
    customer.Clear();
    QVERIFY(customer.Pid().isEmpty());
    // Clear empties the card as well, unlike SetValues, which never touches it.
    QVERIFY(customer.Card().isEmpty());
    QVERIFY(customer.Name().isEmpty());
    QVERIFY(!customer.OrderingSelf());
    QVERIFY(!customer.OrderingOthers());
    QCOMPARE(customer.ValidFrom(), 0.0);
    QCOMPARE(customer.ValidTo(), 0.0);
    QCOMPARE(customer.Canteen(), QStringLiteral("K1"));
    QCOMPARE(customer.AccountType(), QStringLiteral("D"));
}

void tst_CustomerClass::displayName()
{
    TCustomer customer;
    fill(customer);
    // true selects the name and false selects the pid.
    QCOMPARE(customer.DisplayName(true), QStringLiteral("Ján Novák"));
    QCOMPARE(customer.DisplayName(false), QStringLiteral("P100"));
}

// No widgets are involved, so the tests run under a plain QCoreApplication.
QTEST_GUILESS_MAIN(tst_CustomerClass)
#include "tst_CustomerClass.moc"
