#pragma once

#include "server/RESTBaseModule.h"

#include <memory>

class TRESTSyncWorker;
class TXmlNode;

// Sends the data requests ("food/...") and applies their XML answers to the process-wide
// domain objects. Request blocks the UI thread without running its event loop; the answer
// has been applied when it returns.
class TRESTSynchro : public TRESTBase
{
    Q_OBJECT

public:
    explicit TRESTSynchro(QObject *AParent = nullptr);
    ~TRESTSynchro() override;

    // Returns the response status (also left in RESTResponse): 200 for success, 0 when
    // nothing was sent or no answer arrived. Transport failures are reported through
    // FOnException (or shown when nobody subscribes), never thrown.
    int Request(const QString &ARequestText, const TRESTParams &AParams, bool AShowError = true);

    // Applies the current answer; exposed for tests and fuzzing.
    void ProcessXMLResponse() override;
    // The same for a ready text; what was applied before a fault stays applied.
    void ProcessXMLText(const QString &AText);

private:
    void ApplyInfo(const TXmlNode &ARoot);
    void ApplyCustomer(const TXmlNode &ARoot);
    void ApplyCanteens(const TXmlNode &ARoot);
    void ApplyMeals(const TXmlNode &ARoot);
    void ApplyMenu(const TXmlNode &ARoot);
    void ApplyOrders(const TXmlNode &ARoot);
    void ApplyAccount(const TXmlNode &ARoot);
    void ApplyQuestions(const TXmlNode &ARoot);

    std::unique_ptr<TRESTSyncWorker> FWorker;
    quint64 FRequestSerial = 0;
};

// The process-wide data module; null until start-up creates it.
extern TRESTSynchro *RESTSynchro;
