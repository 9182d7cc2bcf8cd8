#pragma once

#include <QString>

// What one request object sends: GET <base URL>/<Resource>/<ResourceSuffix>.
// PrepareQuery appends the query to ResourceSuffix.
struct TRESTRequest
{
    static constexpr int DefaultTimeout = 10000;
    static constexpr int FileTimeout = 60000;

    QString Name = QStringLiteral("RESTRequest"); // component name in log texts
    QString Resource;
    QString ResourceSuffix;
    // Milliseconds, used both for connecting and for waiting for the answer.
    int Timeout = DefaultTimeout;
};
