#pragma once

#include <QString>

#include <stdexcept>

// Exception raised inside the program; the message is English and meant for the log.
class EPlateWiseError : public std::runtime_error
{
public:
    explicit EPlateWiseError(const QString &AMessage)
        : std::runtime_error(AMessage.toStdString())
    {}

    QString Message() const { return QString::fromStdString(what()); }
};
