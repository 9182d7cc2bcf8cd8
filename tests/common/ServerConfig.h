#pragma once

// The kiosk's configuration for the terminal of the reference canteen server a test started
// with CanteenServerFixture. Link platewise_core.

#include "CanteenServerFixture.h"
#include "core/ConfigClass.h"
#include "core/LogUtils.h"

#include <QString>

#include <memory>

namespace PlateWiseTest {

// A configuration for AServer's terminal (address, port, terminal code and password) with the
// diagnostic log on, written beside AExePath.
inline std::unique_ptr<TConfig> NewServerConfig(const CanteenServerFixture &AServer,
                                                const QString &AExePath)
{
    LogSetExePath(AExePath);
    auto config = std::make_unique<TConfig>(AExePath);
    config->SetDebugLog(true);
    config->SetTerminalCode(AServer.terminalCode());
    config->SetTerminalPsw(AServer.terminalPassword());
    config->SetServerIP(AServer.host());
    config->SetServerPort(QString::number(AServer.port()));
    return config;
}

} // namespace PlateWiseTest
