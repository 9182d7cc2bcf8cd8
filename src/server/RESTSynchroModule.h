#pragma once

#include "server/RESTBaseModule.h"

#include <functional>
#include <memory>

class TRESTExchange;
class TXmlNode;

// What became of the last data request, beyond its status.
enum class TRESTOutcome {
    Answered, // an HTTP answer arrived (any status)
    NotSent,  // nothing reached the server: refused by the parameter check or no connection
    Unknown   // sent, but no complete answer came back: the server may have acted on it
};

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
    // The same, for a reload: AClearTarget empties the target collection only once a status-200
    // answer has been read and is about to be applied, so a failed reload keeps what was held.
    int Reload(const QString &ARequestText, const TRESTParams &AParams,
               const std::function<void()> &AClearTarget);
    TRESTOutcome LastOutcome() const { return FOutcome; }
    // Requests that store something go out exactly once: never resent by the HTTP layer.
    static bool IsSingleAttempt(const QString &ARequestText);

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

    std::unique_ptr<TRESTExchange> FExchange;
    quint64 FRequestSerial = 0;
    TRESTOutcome FOutcome = TRESTOutcome::NotSent;
    // Run once before a readable answer of the current reload is applied.
    std::function<void()> FClearTarget;
};

// The process-wide data module; null until start-up creates it.
extern TRESTSynchro *RESTSynchro;
