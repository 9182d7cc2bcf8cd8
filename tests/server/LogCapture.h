/*
 * Remembers the log file's name and length when constructed, then returns only the text appended
 * after that point.
 */
#pragma once

// Reads what the diagnostic log received after the capture was made.

#include "core/LogUtils.h"

#include <QFile>
#include <QString>

class TLogCapture
{
public:
    TLogCapture()
        : FFileName(LogFileName())
        , FStart(FFileName.isEmpty() ? 0 : qMax<qint64>(0, QFile(FFileName).size()))
    {}

    QString Text() const
    {
        // If no log file existed at construction, FStart is 0 and the freshly looked-up file is
        // read whole.
        const QString name = FFileName.isEmpty() ? LogFileName() : FFileName;
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        file.seek(FStart);
        return QString::fromUtf8(file.readAll());
    }

    bool Contains(const QString &AText) const { return Text().contains(AText); }

private:
    QString FFileName;
    qint64 FStart;
};
