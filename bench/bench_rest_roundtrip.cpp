// A data request round trip through TRESTSynchro.Request against the reference canteen
// server on loopback, compared in the same run with a bare QNetworkAccessManager GET of the
// same URL.

#include "CanteenServerFixture.h"
#include "core/ConfigClass.h"
#include "model/InfoClass.h"
#include "server/RESTSynchroModule.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <vector>

namespace {

// Sorts its own copy of the figures and returns the element at index size/2, so an even count
// gives the upper of the two middle values: {4, 1, 3, 2} sorts to {1, 2, 3, 4} and gives 3.
double Median(std::vector<double> AValues)
{
    std::sort(AValues.begin(), AValues.end());
    return AValues[AValues.size() / 2];
}

// Sum of the microsecond figures divided by their count.
double Mean(const std::vector<double> &AValues)
{
    double sum = 0;
    for (double v : AValues)
        sum += v;
    return sum / AValues.size();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    // The first argument names the data request (the resource suffix), defaulting to "info". The
    // second is the number of counted rounds, defaulting to 300. toInt turns a non-number into 0.
    const QString request = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("info");
    const int count = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 300;

    CanteenServerFixture server;
    if (!server.start()) {
        QTextStream(stderr) << server.errorString() << "\n";
        return 1;
    }
    QTemporaryDir dir;
    TConfig config(dir.filePath(QStringLiteral("PlateWise")));
    config.SetTerminalCode(server.terminalCode());
    config.SetTerminalPsw(server.terminalPassword());
    config.SetServerIP(server.host());
    config.SetServerPort(QString::number(server.port()));
    // The module reads these globals, so they must be set before it is built. They point at this
    // function's objects and are cleared at the end, before config goes out of scope.
    Config = &config;
    Info = new TInfo;
    Canteens = new TCanteens;

    TRESTSynchro module;
    module.SetBaseURL();
    QNetworkAccessManager bare;

    // The same URL for both: the query is built once by the module.
    TRESTParams params;
    module.RESTRequest.ResourceSuffix = request;
    module.PrepareQuery(params);
    // The bare request is made from the module's own prepared RESTRequest, so both paths fetch the
    // identical URL and query.
    const QNetworkRequest bareRequest = module.RESTClient.NetworkRequest(module.RESTRequest);

    auto viaModule = [&] {
        QElapsedTimer clock;
        clock.start();
        // Only Request is timed. The Canteens->Init after a "canteens" request stays outside the
        // figure.
        const int status = module.Request(request, params, true);
        const double us = clock.nsecsElapsed() / 1000.0;
        if (request == QLatin1String("canteens"))
            Canteens->Init();
        return status == 200 ? us : -1.0;
    };
    auto viaBare = [&] {
        QElapsedTimer clock;
        clock.start();
        // The local event loop blocks until the reply has finished, so the bare path is a
        // synchronous GET like the module's call.
        QNetworkReply *reply = bare.get(bareRequest);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        const QByteArray body = reply->readAll();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        reply->deleteLater();
        const double us = clock.nsecsElapsed() / 1000.0;
        // A 200 with an empty body also counts as a failure.
        return status == 200 && !body.isEmpty() ? us : -1.0;
    };

    // 20 warm-up rounds on each path whose results are discarded.
    for (int i = 0; i < 20; ++i) {
        viaModule();
        viaBare();
    }
    std::vector<double> ours;
    std::vector<double> plain;
    for (int i = 0; i < count; ++i) {
        // Alternate so both see the same server and machine load.
        const double a = viaModule();
        const double b = viaBare();
        // A failure on either path ends the run, so both vectors always have the same length.
        if (a < 0 || b < 0) {
            QTextStream(stderr) << "request failed at round " << i << "\n";
            return 1;
        }
        ours.push_back(a);
        plain.push_back(b);
    }

    out << "\"" << request << "\" round trip on loopback, " << count << " requests each\n";
    out << QStringLiteral("  TRESTSynchro.Request:      median %1 us, mean %2 us\n")
               .arg(Median(ours), 0, 'f', 0)
               .arg(Mean(ours), 0, 'f', 0);
    out << QStringLiteral("  bare QNetworkAccessManager: median %1 us, mean %2 us\n")
               .arg(Median(plain), 0, 'f', 0)
               .arg(Mean(plain), 0, 'f', 0);
    // A value above 1 means the module is slower. For example, medians of 1500 us and 1000 us
    // print 1.50x.
    out << QStringLiteral("  overhead ratio (median):   %1x\n")
               .arg(Median(ours) / Median(plain), 0, 'f', 2);

    Config = nullptr;
    delete Info;
    Info = nullptr;
    delete Canteens;
    Canteens = nullptr;
    return 0;
}
