/*
 * The refusal texts the server sends as plain-text bodies, one named constant each, so service and
 * tests compare against the same words. inline constexpr gives each constant one definition across
 * all the files that include it. A text with %1 or %2 is filled with QString::arg before sending.
 */
#pragma once

// Texts the canteen server sends back in its refusals; the terminal shows them to the customer.
namespace ServerTexts {

// Tests get this with status 401: wrong or missing password, unknown or empty terminal code, for
// food and files requests alike.
inline constexpr const char *UnknownTerminal = "Neplatný terminál alebo heslo.";
// Tests get this with 404 on the test control paths of a server started without --test-control.
inline constexpr const char *UnknownRequest = "Neznáma požiadavka.";
inline constexpr const char *MethodNotAllowed = "Povolená je iba metóda GET.";
// %1 is the parameter's name; tests get it with 400, also for a parameter that is present but
// empty.
inline constexpr const char *MissingParam = "Chýba parameter %1.";
inline constexpr const char *BadParam = "Chybná hodnota parametra %1.";
inline constexpr const char *UnknownCanteen = "Neznáma jedáleň.";
inline constexpr const char *UnknownMeal = "Výdaj neexistuje.";
inline constexpr const char *UnknownCustomer = "Neznámy zákazník.";
inline constexpr const char *CardNotOwned = "Karta nepatrí zákazníkovi.";
inline constexpr const char *CardNotValid = "Platnosť karty vypršala.";
inline constexpr const char *OrderingNotAllowed = "Objednávanie nie je povolené!";
inline constexpr const char *OrderingClosed = "Objednávanie na tento výdaj je už uzavreté.";
inline constexpr const char *DuplicateOrder = "Na tento výdaj už máte objednávku.";
inline constexpr const char *EmptyOrder = "Objednávka neobsahuje žiadne jedlo.";
inline constexpr const char *DuplicateCategory =
    "Z jednej kategórie je možné objednať iba jedno jedlo.";
// %1 is the dish number; a number that is not a number at all is refused with 400 before this
// check.
inline constexpr const char *DishNotOffered = "Jedlo č. %1 nie je v ponuke.";
inline constexpr const char *DishSoldOut = "Jedlo č. %1 je už vypredané.";
inline constexpr const char *DishNoPrice = "Neznáma cena pre jedlo č. %1.";
// Takes two amounts; tests compare only the words before them.
inline constexpr const char *PriceMismatch =
    "Cena objednávky nesúhlasí s aktuálnym cenníkom (%1 €, správne %2 €).";
inline constexpr const char *DayLimitExceeded = "Prekročený denný limit!";
inline constexpr const char *NoFunds = "Nedostatok prostriedkov!";
inline constexpr const char *MonthLimitExceeded = "Prekročený mesačný limit!";
inline constexpr const char *UnknownOrder = "Objednávka neexistuje.";
inline constexpr const char *AlreadyStorno = "Objednávka už bola stornovaná.";
inline constexpr const char *AlreadyDelivered = "Objednávka už bola vydaná.";
inline constexpr const char *StornoOnExchange =
    "Objednávka je v burze, najprv ju z burzy odoberte.";
inline constexpr const char *StornoClosed = "Objednávku už nie je možné stornovať.";
inline constexpr const char *ExchangeDisabled = "Burza jedál nie je povolená.";
inline constexpr const char *ExchangeWhileOpen =
    "Objednávku je ešte možné stornovať, do burzy ju vložte po uzávierke objednávok.";
inline constexpr const char *ExchangeAlreadyOn = "Objednávka už je v burze.";
inline constexpr const char *ExchangeNotOn = "Objednávka nie je v burze.";
inline constexpr const char *MealPassed = "Výdaj už prebehol.";
inline constexpr const char *ExchangeOwnOffer = "Vlastnú objednávku z burzy odoberte.";
inline constexpr const char *ExchangePriceMismatch =
    "Cena jedla v burze sa zmenila (správne %1 €).";
inline constexpr const char *UnknownQuestion = "Neznáma anketová otázka.";
inline constexpr const char *BadReply = "Neplatná odpoveď na anketovú otázku.";
inline constexpr const char *UnknownFolder = "Priečinok neexistuje.";
inline constexpr const char *BadFileName = "Neplatný názov súboru.";
inline constexpr const char *UnknownFile = "Súbor neexistuje.";
inline constexpr const char *BadRegex = "Neplatný regulárny výraz.";
inline constexpr const char *InternalError = "Chyba servera, skúste to prosím neskôr.";

} // namespace ServerTexts
