/*
 * Holds the card holder currently at the terminal. SetValues fills the fields from server texts,
 * and Clear empties them; the global Customer pointer starts null.
 */
#include "model/CustomerClass.h"

#include "core/General.h"

TCustomer *Customer = nullptr;

TCustomer::TCustomer()
{
    Clear();
}

void TCustomer::Clear()
{
    FPid.clear();
    FCard.clear();
    FName.clear();
    FOrderingSelf = false;
    FOrderingOthers = false;
    FValidFrom = 0;
    FValidTo = 0;
}

void TCustomer::SetValues(const QString &APid, const QString &AName, const QString &ACanteen,
                          const QString &AAccountType, const QString &AOrderingSelf,
                          const QString &AOrderingOthers, const QString &AValidFrom,
                          const QString &AValidTo)
{
    // The server's word for a card that belongs to nobody.
    if (APid.compare(QLatin1String("UNATTACHED"), Qt::CaseInsensitive) == 0)
        return;
    FPid = APid;
    FName = AName;
    FCanteen = ACanteen;
    FAccountType = AAccountType;
    FOrderingSelf = TextToBool(AOrderingSelf);
    FOrderingOthers = TextToBool(AOrderingOthers);
    // Validity dates become TDate day counts through ParseRESTDate.
    FValidFrom = ParseRESTDate(AValidFrom);
    FValidTo = ParseRESTDate(AValidTo);
}

QString TCustomer::DisplayName(bool AShowName) const
{
    // Shows the name when asked, otherwise the Pid.
    return AShowName ? FName : FPid;
}
