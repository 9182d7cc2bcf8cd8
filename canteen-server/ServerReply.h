#pragma once

#include <QByteArray>
#include <QString>

// One HTTP answer of the canteen server: status, media type and body.
struct ServerReply
{
    int status = 200;
    QByteArray contentType;
    QByteArray body;

    static ServerReply xml(const QByteArray &ADocument)
    {
        return {200, "application/xml; charset=UTF-8", ADocument};
    }
    static ServerReply bytes(const QByteArray &AData)
    {
        return {200, "application/octet-stream", AData};
    }
    static ServerReply html(const QString &APage)
    {
        return {200, "text/html; charset=UTF-8", APage.toUtf8()};
    }
    static ServerReply text(int AStatus, const QString &AText)
    {
        return {AStatus, "text/plain; charset=UTF-8", AText.toUtf8()};
    }
    // A refusal the terminal shows to the customer.
    static ServerReply refused(const QString &AText) { return text(500, AText); }
    static ServerReply badRequest(const QString &AText) { return text(400, AText); }
};
