#pragma once

#include "core/Collection.h"
#include "core/Types.h"

#include <QString>

// What the server says about itself in its "info" answer.
class TInfo
{
public:
    // Also sets Config->ExchangeEnabled in memory (not saved) when a configuration exists.
    void SetValues(const QString &AApiVersion, const QString &AServerDateTime,
                   const QString &AExchangeEnabled);

    QString ApiVersion() const { return FApiVersion; }
    void SetApiVersion(const QString &AValue) { FApiVersion = AValue; }
    TDateTime ServerDateTime() const { return FServerDateTime; }
    void SetServerDateTime(TDateTime AValue) { FServerDateTime = AValue; }

private:
    QString FApiVersion;
    TDateTime FServerDateTime = 0;
};

class TCanteenItem : public TCollectionItem
{
public:
    QString Code() const { return FCode; }
    void SetCode(const QString &AValue) { FCode = AValue; }
    QString Name() const { return FName; }
    void SetName(const QString &AValue) { FName = AValue; }
    bool Mandatory() const { return FMandatory; }
    void SetMandatory(bool AValue) { FMandatory = AValue; }

private:
    QString FCode;
    QString FName;
    bool FMandatory = false;
};

// The canteens the terminal can order for, with one active canteen.
class TCanteens : public TCollection<TCanteenItem>
{
public:
    // Duplicate codes are kept.
    TCanteenItem *AddItem(const QString &ACode, const QString &AName, const QString &AMandatory);
    // Empties the list; ActiveIndex keeps its (now invalid) number until the next activation.
    void Init();

    int ActiveIndex() const { return FActiveIndex; }
    // Empty when ActiveIndex is not a valid position.
    QString ActiveCode() const;
    QString ActiveName() const;
    // True without a valid active canteen: no active canteen counts as mandatory.
    bool ActiveMandatory() const;

    // The first canteen with exactly this code, else the first canteen, else none (-1).
    void SetActiveCode(const QString &ACode);
    // Ignores positions outside 0..Count-1.
    void SetActiveIndex(int AIndex);

private:
    int FActiveIndex = -1;
};

// Process-wide instances; null until the main screen creates them.
extern TInfo *Info;
extern TCanteens *Canteens;
