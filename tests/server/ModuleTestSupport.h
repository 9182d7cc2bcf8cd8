#pragma once

// Set-up shared by the tests of the request modules: the log beside a stand-in executable,
// the messages the modules would show, the terminal's configuration and a refusing port.

#include "core/ConfigClass.h"
#include "core/LogUtils.h"
#include "server/RESTBaseModule.h"

#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QString>
#include <QTcpServer>
#include <QTemporaryDir>

#include <memory>

using TShownMessages = QList<QPair<QString, TRESTMessageKind>>;

// A loopback port nobody listens on: connecting to it is refused.
inline quint16 ClosedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// Logs into ADir and collects in AShown what the modules would show the customer.
inline void StartModuleTests(const QTemporaryDir &ADir, TShownMessages &AShown)
{
    LogSetExePath(ADir.filePath(QStringLiteral("PlateWise")));
    TRESTBase::SetShowMessageProc([&AShown](const QString &AText, TRESTMessageKind AKind) {
        AShown.append(qMakePair(AText, AKind));
    });
}

// A configuration in ADir for terminal "T01" with password "tajne" and the log on, installed
// as the global Config; the caller keeps it alive while Config points at it.
inline std::unique_ptr<TConfig> InstallTerminalConfig(const QTemporaryDir &ADir)
{
    auto config = std::make_unique<TConfig>(ADir.filePath(QStringLiteral("PlateWise")));
    config->SetDebugLog(true);
    config->SetTerminalCode(QStringLiteral("T01"));
    config->SetTerminalPsw(QStringLiteral("tajne"));
    Config = config.get();
    return config;
}

// Undoes StartModuleTests and uninstalls the global Config.
inline void EndModuleTests()
{
    TRESTBase::SetShowMessageProc(nullptr);
    Config = nullptr;
    LogReset();
    LogSetExePath(QString());
}
