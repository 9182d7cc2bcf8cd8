#include "texts/Texts.h"

namespace Texts {

const QString ConfigNotFound = QStringLiteral("Konfiguračný súbor nebol nájdený.");

// Domain model
const QString DayNamesShort[7] = {
    QStringLiteral("Pon"), QStringLiteral("Uto"), QStringLiteral("Str"), QStringLiteral("Štv"),
    QStringLiteral("Pia"), QStringLiteral("Sob"), QStringLiteral("Ned")};
const QString DayNamesLong[7] = {QStringLiteral("Pondelok"), QStringLiteral("Utorok"),
                                 QStringLiteral("Streda"),   QStringLiteral("Štvrtok"),
                                 QStringLiteral("Piatok"),   QStringLiteral("Sobota"),
                                 QStringLiteral("Nedeľa")};
const QString MonthNames[12] = {
    QStringLiteral("Január"),  QStringLiteral("Február"),  QStringLiteral("Marec"),
    QStringLiteral("Apríl"),   QStringLiteral("Máj"),      QStringLiteral("Jún"),
    QStringLiteral("Júl"),     QStringLiteral("August"),   QStringLiteral("September"),
    QStringLiteral("Október"), QStringLiteral("November"), QStringLiteral("December")};
const QString FoodCategoryNameA = QStringLiteral("Hlavné jedlo");
const QString FoodCategoryNameB = QStringLiteral("Polievka");
const QString FoodCategoryNameC = QStringLiteral("Príloha 1");
const QString FoodCategoryNameD = QStringLiteral("Príloha 2");
const QString FoodCategoryNameE = QStringLiteral("Príloha 3");
const QString FoodCategoryNameF = QStringLiteral("Príloha 4");

// Message dialog
const QString MsgDlgCaptionInformation = QStringLiteral("Oznam");
const QString MsgDlgCaptionQuestion = QStringLiteral("Otázka");
const QString MsgDlgCaptionWarning = QStringLiteral("UPOZORNENIE");
const QString MsgDlgCaptionError = QStringLiteral("CHYBA");
const QString MsgDlgButtonYes = QStringLiteral("Áno");
const QString MsgDlgButtonNo = QStringLiteral("Nie");
const QString MsgDlgButtonOK = QStringLiteral("OK");
const QString MsgDlgButtonCancel = QStringLiteral("Zrušiť");

// Card prompt
const QString CardReadDefaultPrompt = QStringLiteral("Priložte kartu...");
const QString CardReadCancel = QStringLiteral("Zrušiť načítanie karty");
const QString CardReadPromptLogin = QStringLiteral("Priložte kartu a potom vyberte jedlo.");
const QString CardReadPromptConfirmOrder =
    QStringLiteral("Na potvrdenie objednávky priložte kartu.");

// Main screen
const QString MainBtnOrder = QStringLiteral("Objednávka\r\njedla");
const QString MainBtnExchange = QStringLiteral("Burza\r\njedál");
const QString MainBtnCustOrders = QStringLiteral("Moje\r\nobjednávky");
const QString MainBtnCustTransactions = QStringLiteral("Môj\r\núčet");
const QString MainConnecting = QStringLiteral("PRIPÁJANIE...");
const QString MainConnectError = QStringLiteral("CHYBA PRIPOJENIA...");
const QString MainWaitingForConnection = QStringLiteral("ČAKÁ SA NA OBNOVENIE PRIPOJENIA...");
const QString UnknownCard = QStringLiteral("Neznáma karta (%1).");
const QString HelpCaption = QStringLiteral("Nápoveda");

} // namespace Texts
