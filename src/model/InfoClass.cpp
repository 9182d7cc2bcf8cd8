/*
 * Keeps the server's self-description and the list of canteens, turning the server's text fields
 * into typed values. TInfo::SetValues parses the date and yes/no text and passes the exchange flag
 * on to the configuration. TCanteens builds items from text and remembers one active position; the
 * Active getters read that position back through Items and fall back to defaults when it names no
 * item.
 */
#include "model/InfoClass.h"

#include "core/ConfigClass.h"
#include "core/General.h"

TInfo *Info = nullptr;
TCanteens *Canteens = nullptr;

void TInfo::SetValues(const QString &AApiVersion, const QString &AServerDateTime,
                      const QString &AExchangeEnabled)
{
    FApiVersion = AApiVersion;
    FServerDateTime = ParseRESTDateTime(AServerDateTime);
    if (Config)
        Config->SetExchangeEnabled(TextToBool(AExchangeEnabled));
}

TCanteenItem *TCanteens::AddItem(const QString &ACode, const QString &AName,
                                 const QString &AMandatory)
{
    TCanteenItem *item = Add();
    item->SetCode(ACode);
    item->SetName(AName);
    item->SetMandatory(TextToBool(AMandatory));
    return item;
}

void TCanteens::Init()
{
    Clear();
}

QString TCanteens::ActiveCode() const
{
    // FActiveIndex can be -1, or left beyond the end after Init, so the item may be null; the
    // fallback covers both.
    const TCanteenItem *item = Items(FActiveIndex);
    return item ? item->Code() : QString();
}

QString TCanteens::ActiveName() const
{
    const TCanteenItem *item = Items(FActiveIndex);
    return item ? item->Name() : QString();
}

bool TCanteens::ActiveMandatory() const
{
    const TCanteenItem *item = Items(FActiveIndex);
    return item ? item->Mandatory() : true;
}

void TCanteens::SetActiveCode(const QString &ACode)
{
    FActiveIndex = -1;
    if (!ACode.isEmpty()) {
        for (const auto &item : *this) {
            if (item->Code() == ACode) {
                FActiveIndex = item->Index();
                break;
            }
        }
    }
    // Codes A and B with SetActiveCode("C") find no match, so position 0 (A) becomes active; an
    // empty list keeps -1.
    if (FActiveIndex < 0 && Count() > 0)
        FActiveIndex = 0;
}

void TCanteens::SetActiveIndex(int AIndex)
{
    if (ValidIndex(AIndex))
        FActiveIndex = AIndex;
}
