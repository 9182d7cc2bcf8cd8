#pragma once

#include "server/RESTClient.h"
#include "server/RESTError.h"
#include "server/RESTParams.h"
#include "server/RESTRequest.h"
#include "server/RESTResponse.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// How a text for the customer is to be shown (the UI maps it to its dialog kinds).
enum class TRESTMessageKind { Information, Warning };

using TRestoreConnectionEvent = std::function<void()>;
using TExceptionEvent =
    std::function<void(const ERESTError &E, const QString &AText, bool AConnectError)>;
using TRequestCompleted = std::function<void()>;
using TShowMessageProc = std::function<void(const QString &AText, TRESTMessageKind AKind)>;

// Common machinery of the server modules: URL, credentials and version in the query,
// the required-parameter check, routing of answers by media type, and the connect-error
// state. Lives on the UI thread.
class TRESTBase : public QObject
{
    Q_OBJECT

public:
    // AName is the component name used in log texts ("RESTSynchro").
    TRESTBase(const QString &AName, const QString &AResource, int ATimeout,
              QObject *AParent = nullptr);
    ~TRESTBase() override;

    QString Name() const { return FName; }

    TRESTClient RESTClient;
    TRESTRequest RESTRequest;
    TRESTResponse RESTResponse;
    QTimer *RequestTimeoutTimer = nullptr; // owned; on while an asynchronous request is out

    bool ConnectError() const { return FConnectError; }
    bool ShowError() const { return FShowError; }
    TRestoreConnectionEvent FOnRestoreConnection;
    TExceptionEvent FOnException;

    // Process-wide: how texts for the customer are shown. The UI installs its message
    // dialog; without one the text is only logged.
    static void SetShowMessageProc(TShowMessageProc AProc);
    static void ShowMessage(const QString &AText, TRESTMessageKind AKind);

    void DataModuleCreate();
    // scheme://ServerIP:ServerPort/velmora from the configuration.
    void SetBaseURL();

    bool CheckParams(const TRESTParams &AParams) const;
    bool CheckParams(const TRESTRequest &ARequest, const TRESTParams &AParams) const;
    void PrepareQuery(const TRESTParams &AParams, const QString &AdditionalText = QString());
    void PrepareQuery(TRESTRequest &ARequest, const TRESTParams &AParams,
                      const QString &AdditionalText = QString()) const;
    // The query part alone ("?client=..."); values are percent-encoded.
    static QString BuildQuery(const TRESTParams &AParams, const QString &AdditionalText,
                              const QString &AVersion, const QTime &ATime);

    void GetResponse();
    void CheckConnectError(const ERESTError &E, const QString &AText);
    void CancelConnectError();
    void RequestTimeoutProc();
    void RESTRequestAfterExecute();

    // The program version as sent in "_ver" and the user agent ("1.05").
    static QString AppVersionText();

protected:
    virtual void ProcessStreamResponse() {}
    virtual void ProcessXMLResponse() {}

    // Asynchronous request of the file modules. The completion runs on the UI thread once
    // an answer (any status) has arrived; it must switch RequestTimeoutTimer off and call
    // GetResponse. A request issued while one is in flight is dropped. A transport failure
    // does not call the completion: the time-out tick ends the in-flight state.
    void RequestAsync(const QString &ARequestText, const TRequestCompleted &AOnRequestCompletedProc,
                      const TRESTParams &AParams);
    void RequestTimeoutTimerTimer();

    // Logged by the time-out tick, e.g. "RESTPictureSyncing.Request TIMEOUT".
    QString FTimeoutText;
    // The upgrade module classifies a failure to start a request.
    bool FClassifyStartError = false;
    // Only the data module routes answers from the after-execute handler.
    bool FRouteAfterExecute = false;
    bool FConnectError = false;
    bool FShowError = false;

private:
    QNetworkAccessManager *Network();

    QString FName;
    QNetworkAccessManager *FNetwork = nullptr;
    QPointer<QNetworkReply> FAsyncReply;
};
