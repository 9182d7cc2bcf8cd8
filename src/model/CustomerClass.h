#pragma once

#include "core/Types.h"

#include <QString>

// The card holder logged in at the terminal; Pid is empty while nobody is.
class TCustomer
{
public:
    TCustomer();

    // Keeps Canteen and AccountType: every successful SetValues overwrites them.
    void Clear();
    // Server texts of the "customer" answer; a Pid of "UNATTACHED" (any case) changes nothing.
    void SetValues(const QString &APid, const QString &AName, const QString &ACanteen,
                   const QString &AAccountType, const QString &AOrderingSelf,
                   const QString &AOrderingOthers, const QString &AValidFrom,
                   const QString &AValidTo);
    QString DisplayName(bool AShowName) const;

    QString Pid() const { return FPid; }
    QString Card() const { return FCard; }
    void SetCard(const QString &ACard) { FCard = ACard; }
    QString Name() const { return FName; }
    QString Canteen() const { return FCanteen; }
    QString AccountType() const { return FAccountType; }
    bool OrderingSelf() const { return FOrderingSelf; }
    bool OrderingOthers() const { return FOrderingOthers; }
    TDate ValidFrom() const { return FValidFrom; }
    TDate ValidTo() const { return FValidTo; }

private:
    QString FPid;
    QString FCard;
    QString FName;
    QString FCanteen;
    QString FAccountType;
    bool FOrderingSelf = false;
    bool FOrderingOthers = false;
    TDate FValidFrom = 0;
    TDate FValidTo = 0;
};

// The process-wide customer; null until the main screen creates it.
extern TCustomer *Customer;
