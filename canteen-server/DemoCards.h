#pragma once

// The cards of the demo data set, shared by the seeding code, the start-up listing and the
// test fixture so that all three always agree.
struct DemoCard
{
    const char *card; // card number as the terminal sends it
    const char *pid;  // empty: the server does not know the card
    const char *name;
    const char *accountType; // "D" prepaid, "K" credit limit, "H" guest without limits
    const char *canteen;     // home canteen code, may be empty
    const char *note;
};

inline constexpr DemoCard DemoCards[] = {
    {"1234567890", "1001", "Ján Novák", "D", "J01",
     "prepaid account, subsidised main dish and soup, has orders (one open, one on today)"},
    {"2345678901", "1002", "Mária Kováčová", "K", "J02",
     "monthly credit limit, subsidised main dish, offers today's lunch on the exchange"},
    {"3456789012", "1003", "Peter Horváth", "H", "",
     "guest without home canteen, no limits, full prices"},
    {"4567890123", "1004", "Eva Szabová", "K", "J01", "may not order for herself"},
    {"9999999999", "", "", "", "", "unknown card: the server answers pid UNATTACHED"},
};

inline constexpr const char *DemoTerminalCode = "T01";
inline constexpr const char *DemoTerminalPassword = "heslo123";
