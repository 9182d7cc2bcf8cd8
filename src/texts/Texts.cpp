/*
 * Defines the Slovak interface strings that Texts.h declares, grouped by screen in the same order
 * as the declarations. Each is a namespace-scope QString built from QStringLiteral and set up
 * during static initialisation. The order of that initialisation relative to statics in other
 * files is unspecified, so another file's static initialiser must not read them. Several texts
 * carry %1 to %3 placeholders for QString::arg, and many button captions embed CR LF to break onto
 * two lines.
 */
#include "texts/Texts.h"

namespace Texts {

// A complete sentence with its own full stop and no placeholder.
const QString ConfigNotFound = QStringLiteral("Konfiguračný súbor nebol nájdený.");

// Domain model
const QString DayNamesShort[7] = {
    QStringLiteral("Pon"), QStringLiteral("Uto"), QStringLiteral("Str"), QStringLiteral("Štv"),
    QStringLiteral("Pia"), QStringLiteral("Sob"), QStringLiteral("Ned")};
// Index 0 is Monday and 6 is Sunday, as in DayNamesShort. A day-of-week from 1 (Monday) to 7 needs
// minus one, so 7 maps to index 6, "Nedeľa".
const QString DayNamesLong[7] = {QStringLiteral("Pondelok"), QStringLiteral("Utorok"),
                                 QStringLiteral("Streda"),   QStringLiteral("Štvrtok"),
                                 QStringLiteral("Piatok"),   QStringLiteral("Sobota"),
                                 QStringLiteral("Nedeľa")};
// Index 0 is January, so a month number from 1 to 12 needs minus one: month 5 gives index 4,
// "Máj".
const QString MonthNames[12] = {
    QStringLiteral("Január"),  QStringLiteral("Február"),  QStringLiteral("Marec"),
    QStringLiteral("Apríl"),   QStringLiteral("Máj"),      QStringLiteral("Jún"),
    QStringLiteral("Júl"),     QStringLiteral("August"),   QStringLiteral("September"),
    QStringLiteral("Október"), QStringLiteral("November"), QStringLiteral("December")};
// Categories A to F read main dish, soup, and then four side dishes numbered 1 to 4.
const QString FoodCategoryNameA = QStringLiteral("Hlavné jedlo");
const QString FoodCategoryNameB = QStringLiteral("Polievka");
const QString FoodCategoryNameC = QStringLiteral("Príloha 1");
const QString FoodCategoryNameD = QStringLiteral("Príloha 2");
const QString FoodCategoryNameE = QStringLiteral("Príloha 3");
const QString FoodCategoryNameF = QStringLiteral("Príloha 4");

// Message dialog
const QString MsgDlgCaptionInformation = QStringLiteral("Oznam");
const QString MsgDlgCaptionQuestion = QStringLiteral("Otázka");
// The warning and error captions are in capitals, unlike the information and question captions.
const QString MsgDlgCaptionWarning = QStringLiteral("UPOZORNENIE");
const QString MsgDlgCaptionError = QStringLiteral("CHYBA");
// Same text as CustOrdersYes and TransStornoYes but a separate object, so each can change without
// the others.
const QString MsgDlgButtonYes = QStringLiteral("Áno");
const QString MsgDlgButtonNo = QStringLiteral("Nie");
const QString MsgDlgButtonOK = QStringLiteral("OK");
// Same word as AdminBtnCancel and the start of CardReadCancel; they are kept apart.
const QString MsgDlgButtonCancel = QStringLiteral("Zrušiť");

// Card prompt
const QString CardReadDefaultPrompt = QStringLiteral("Priložte kartu...");
const QString CardReadCancel = QStringLiteral("Zrušiť načítanie karty");
const QString CardReadPromptLogin = QStringLiteral("Priložte kartu a potom vyberte jedlo.");
const QString CardReadPromptConfirmOrder =
    QStringLiteral("Na potvrdenie objednávky priložte kartu.");

// Main screen
const QString MainBtnOrder = QStringLiteral("Objednávka\r\njedla");
// CR LF in each main button caption puts its second word on a second line.
const QString MainBtnExchange = QStringLiteral("Burza\r\njedál");
const QString MainBtnCustOrders = QStringLiteral("Moje\r\nobjednávky");
const QString MainBtnCustTransactions = QStringLiteral("Môj\r\núčet");
// All three connection states are in capitals and end in three dots.
const QString MainConnecting = QStringLiteral("PRIPÁJANIE...");
const QString MainConnectError = QStringLiteral("CHYBA PRIPOJENIA...");
const QString MainWaitingForConnection = QStringLiteral("ČAKÁ SA NA OBNOVENIE PRIPOJENIA...");
// The card number goes in through arg(): arg("1234") reads "Neznáma karta (1234).".
const QString UnknownCard = QStringLiteral("Neznáma karta (%1).");
const QString HelpCaption = QStringLiteral("Nápoveda");

// Order screen
const QString OrderCardFirst = QStringLiteral("Najprv priložte kartu až potom vyberte jedlo!");
const QString OrderCaptionDay = QStringLiteral("Deň");
const QString OrderCaptionMonth = QStringLiteral("Mes.");
const QString OrderCaptionTransfer = QStringLiteral("Prenos");
const QString OrderCaptionPrice = QStringLiteral("Cena");
const QString OrderAllergens = QStringLiteral("Alergény");
const QString OrderNoFood = QStringLiteral("Žiadne jedlo nie je v ponuke.");
// Ends in CR LF so that the category name appended after it lands on a second line: adding
// "Polievka" gives "Späť" over "Polievka".
const QString OrderBtnBack = QStringLiteral("Späť\r\n");
// Works like OrderBtnBack: the next category's name follows the line break.
const QString OrderBtnNext = QStringLiteral("Ďalej\r\n");
const QString OrderBtnFinish = QStringLiteral("Ukončenie objednávky");
const QString OrderBtnCancelOrder = QStringLiteral("Zrušiť objednávku");
const QString OrderBtnRetryCard = QStringLiteral("Opakovať načítanie karty");
const QString OrderCancelQuestion = QStringLiteral("Zrušiť objednávku?");
// CR LF splits the notice from the instruction that follows it; there is no placeholder.
const QString OrderUnknownPrice =
    QStringLiteral("Neznáma cena pre zvolenú položku!\r\nKontaktujte správcu systému.");
const QString OrderTotalCaption = QStringLiteral("Suma objednávky:");
const QString OrderRemainingLimitCaption = QStringLiteral("Zostávajúci limit:");
// The three limit and funds messages end in an exclamation mark, while OrderEmpty ends in three
// dots.
const QString OrderDayLimitExceeded = QStringLiteral("Prekročený denný limit!");
const QString OrderNoFunds = QStringLiteral("Nedostatok prostriedkov!");
const QString OrderMonthLimitExceeded = QStringLiteral("Prekročený mesačný limit!");
const QString OrderEmpty = QStringLiteral("Prázdna objednávka...");
const QString OrderOtherCustomer = QStringLiteral("Objednávka bola vytvorená pre iného zákazníka.");
const QString OrderNotAllowed = QStringLiteral("Objednávanie nie je povolené!");
// Same text as ExchangeThankYou, kept as its own object.
const QString OrderThankYou = QStringLiteral("Ďakujeme za Vašu objednávku a prajeme dobrú chuť.");
const QString OrderCannotComplete = QStringLiteral("Objednávku nie je možné dokončiť!");
const QString OrderNotPlaced = QStringLiteral(
    "Objednávka nebola prijatá, spojenie so serverom sa prerušilo. Objednajte si, prosím, znova.");
const QString OrderPlacedAfterOutage =
    QStringLiteral("Vaša objednávka bola prijatá. Prajeme dobrú chuť.");
// The two adjacent literals join into one string at compile time; the result is a single line with
// no break.
const QString OrderOutcomeUnknown =
    QStringLiteral("Nepodarilo sa overiť, či bola Vaša objednávka prijatá. Skontrolujte si ju, "
                   "prosím, v časti Moje objednávky.");

// Customer orders screen
const QString CustOrdersCaption = QStringLiteral("Prehľad otvorených objednávok");
// Two-line captions, like those of the main screen.
const QString CustOrdersBtnStorno = QStringLiteral("Stornovať\r\nobjednávku");
const QString CustOrdersBtnExchangeOn = QStringLiteral("Vložiť\r\ndo burzy");
const QString CustOrdersBtnExchangeOff = QStringLiteral("Odobrať\r\nz burzy");
const QString CustOrdersColDate = QStringLiteral("Dátum");
const QString CustOrdersColDay = QStringLiteral("Deň");
const QString CustOrdersColCanteen = QStringLiteral("Jedáleň");
const QString CustOrdersColMeal = QStringLiteral("Druh");
const QString CustOrdersColDelivered = QStringLiteral("Vydané");
const QString CustOrdersColStorno = QStringLiteral("Stornované");
const QString CustOrdersColExchange = QStringLiteral("V burze");
const QString CustOrdersColPrice = QStringLiteral("Cena");
const QString CustOrdersYes = QStringLiteral("Áno");
const QString CustOrdersStornoQuestion = QStringLiteral("Stornovať označenú objednávku?");
const QString CustOrdersStornoDone = QStringLiteral("Objednávka bola stornovaná.");
const QString CustOrdersExchangeOnQuestion = QStringLiteral("Vložiť objednávku do burzy?");
const QString CustOrdersExchangeOffQuestion = QStringLiteral("Odobrať objednávku z burzy?");

// Exchange screen
const QString ExchangeCaption = QStringLiteral("Burza jedál");
const QString ExchangeBtnOrder = QStringLiteral("Objednať");
// Same text as DetailMainDish and FoodCategoryNameA, each its own object.
const QString ExchangeColMainDish = QStringLiteral("Hlavné jedlo");
const QString ExchangeColOtherDishes = QStringLiteral("Ostatné jedlá");
const QString ExchangeColCustomer = QStringLiteral("Vložil do burzy (Os. číslo)");
const QString ExchangeColPriceOrig = QStringLiteral("Pôv. cena");
const QString ExchangeColPriceNew = QStringLiteral("Cena");
const QString ExchangeNoOffers = QStringLiteral("Pre tento výdaj nie je žiadne jedlo v burze.");
const QString ExchangeOrderQuestion = QStringLiteral("Objednať zvolené jedlo z burzy?");
const QString ExchangeThankYou =
    QStringLiteral("Ďakujeme za Vašu objednávku a prajeme dobrú chuť.");

// Dish tile, meal and canteen selection, document viewer
const QString DetailMainDish = QStringLiteral("Hlavné jedlo");
const QString DetailFurtherDishes = QStringLiteral("Ďalšie jedlá a prílohy");

// The trailing space lets the list follow directly after the colon.
const QString TileAllergens = QStringLiteral("Alergény: ");
// The leading space lets it follow a number directly: 3 followed by this text reads "3 ks".
const QString TileRemainsUnit = QStringLiteral(" ks");
const QString BtnClose = QStringLiteral("Zatvoriť");
const QString MealSelectCaption = QStringLiteral("Výber jedálneho lístka");
const QString CanteenSelectCaption = QStringLiteral("Výber jedálne");
const QString FileNotFound = QStringLiteral("Súbor neexistuje (%1).");

// Survey
const QString SurveyCaption = QStringLiteral("Anketa");
const QString SurveyBtnVote = QStringLiteral("Hlasovať");
const QString SurveyNoQuestions = QStringLiteral("Nie sú definované žiadne anketové otázky.");
// arg(3).arg(5) gives "Zodpovedané otázky: 3 z 5".
const QString SurveyAnsweredCount = QStringLiteral("Zodpovedané otázky: %1 z %2");
const QString SurveyNoAnswer = QStringLiteral("Nie je zodpovedaná žiadna otázka.");
// CR LF puts the question on its own line after the notice.
const QString SurveyNotAllAnswered = QStringLiteral(
    "Neboli zodpovedané všetky otázky.\r\nPrajete si napriek tomu odoslať odpovede?");
const QString SurveySent = QStringLiteral("Vaše odpovede boli odoslané. Ďakujeme.");
const QString SurveySendError = QStringLiteral("Chyba pri odosielaní údajov.");
const QString SurveyNotSent =
    QStringLiteral("Zodpovedané otázky ešte neboli odoslané.\r\nPrajete si pokračovať v ankete?");

// Transactions screen
const QString TransCaption = QStringLiteral("Prehľad transakcií\r\nza %1 %2");
const QString TransOpeningBalance = QStringLiteral("Počiatočný stav");
const QString TransCredits = QStringLiteral("Doplnenie účtu");
const QString TransPayments = QStringLiteral("Platby");
const QString TransClosingBalance = QStringLiteral("Aktuálny stav");
// The two period buttons use CR LF like the other two-line captions.
const QString TransBtnPrevInterval = QStringLiteral("Predchádzajúce\r\nobdobie");
const QString TransBtnNextInterval = QStringLiteral("Nasledujúce\r\nobdobie");
const QString TransColDate = QStringLiteral("Dátum");
const QString TransColDay = QStringLiteral("Deň");
const QString TransColTime = QStringLiteral("Čas");
const QString TransColKind = QStringLiteral("Druh transakcie");
const QString TransColCanteen = QStringLiteral("Jedáleň");
const QString TransColPrice = QStringLiteral("Cena");
const QString TransColStorno = QStringLiteral("Stornované");
const QString TransStornoYes = QStringLiteral("Áno");

// Administration screen
const QString AdminCaption = QStringLiteral("ADMIN");
const QString AdminBtnSave = QStringLiteral("Uložiť");
const QString AdminBtnCancel = QStringLiteral("Zrušiť");
const QString AdminBtnKeyboard = QStringLiteral("Klávesnica");
const QString AdminBtnLogin = QStringLiteral("Prihlásiť");
const QString AdminPasswordPrompt = QStringLiteral("Zadajte heslo");
const QString AdminInfoCaption = QStringLiteral("Informácie o terminále");
const QString AdminInfoPCName = QStringLiteral("Názov PC:");
const QString AdminInfoIPAddress = QStringLiteral("IP adresa:");
const QString AdminInfoTerminalCode = QStringLiteral("Kód terminálu:");
const QString AdminInfoCanteen = QStringLiteral("Predvolená jedáleň:");
const QString AdminInfoAppVersion = QStringLiteral("Verzia programu:");
const QString AdminInfoApiVersion = QStringLiteral("Verzia API:");
const QString AdminBtnConfig = QStringLiteral("Nastavenie parametrov");
const QString AdminBtnChangePsw = QStringLiteral("Zmena admin hesla");
const QString AdminBtnCloseApp = QStringLiteral("Ukončenie programu");
const QString AdminServerIP = QStringLiteral("Adresa servera");
const QString AdminServerPort = QStringLiteral("Port");
const QString AdminServerHTTPS = QStringLiteral("HTTPS");
const QString AdminCardReaderType = QStringLiteral("Typ čítačky kariet");
// Entries of the card reader type list; the first three differ only in their suffix.
const QString AdminReaderVXEM = QStringLiteral("Velmora EM/Mifare");
const QString AdminReaderVXEM4 = QStringLiteral("Velmora EM/Mifare (4B)");
const QString AdminReaderVXEM3 = QStringLiteral("Velmora EM/Mifare (3B)");
const QString AdminReaderARVO = QStringLiteral("ARVO");
const QString AdminReaderXEP = QStringLiteral("XEP");
const QString AdminReaderOther = QStringLiteral("Iná");
const QString AdminCardReaderPort = QStringLiteral("COM port");
const QString AdminTerminalCode = QStringLiteral("Kód terminálu");
const QString AdminTerminalPsw = QStringLiteral("Heslo terminálu");
const QString AdminCanteen = QStringLiteral("Predvolená jedáleň");
const QString AdminAutoCancelTimeout = QStringLiteral("Automatické zatvorenie (sek.)");
const QString AdminScreenSaverTime = QStringLiteral("Doba nečinnosti pre spustenie šetriča (sek.)");
const QString AdminAdvertTime = QStringLiteral("Doba zobrazenia   rekl. obrázka (sek.)");
const QString AdminFoodPictures = QStringLiteral("Zobrazovať obrázky jedál");
// The label sits between the Slovak quotation marks „ and “: arg("Port") reads "Pole „Port“ musí
// byť vyplnené.".
const QString AdminFieldEmpty = QStringLiteral("Pole „%1“ musí byť vyplnené.");
// arg(label).arg(1).arg(60) fills the label, then the lower limit and then the upper limit, in
// that order.
const QString AdminFieldRange = QStringLiteral("Hodnota v poli „%1“ musí byť od %2 do %3.");
const QString AdminConfigSaved = QStringLiteral("Konfigurácia bola uložená.");
const QString AdminConfigNotSaved = QStringLiteral("Konfiguráciu sa nepodarilo uložiť.");
const QString AdminNewPswPrompt = QStringLiteral("Zadajte nové heslo");
const QString AdminNewPswRepeatPrompt = QStringLiteral("Zopakujte nové heslo");
const QString AdminPswRequired = QStringLiteral("Heslo musí byť zadané!");
const QString AdminPswMismatch = QStringLiteral("Heslá nie sú totožné!");
const QString AdminPswChanged = QStringLiteral("Heslo bolo zmenené.");
const QString AdminPswNotChanged = QStringLiteral("Heslo sa nepodarilo zmeniť.");

// On-screen keyboard
const QString KeybdSpace = QStringLiteral("Medzera");

} // namespace Texts
