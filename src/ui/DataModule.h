#pragma once

#include <QIcon>
#include <QObject>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QVector>

// The shared image module: the one image list whose entries the screens use by index.
// Created first at start-up (after the application object); the pictures are SVG
// resources rendered once at their listed sizes.
class TData : public QObject
{
    Q_OBJECT

public:
    // Indexes of the shared image list.
    enum TImageIndex {
        imgArrowLeft = 0,
        imgArrorRight = 1,
        imgPrilozitCardReverse = 2,
        imgExit = 3,
        imgMenuJedalne = 4,
        imgOrder = 5,
        imgBurza = 6,
        imgPrehlad = 7,
        imgMyAcc = 8,
        imgCalendar = 9,
        imgFinishOrder = 10,
        imgCancelOrder = 11,
        imgInsertBurza = 12,
        imgCardRefresh = 13,
        imgCancelCard = 14,
        imgOk = 15,
        imgClose = 16,
        imgNedostatokPenazi = 17,
        imgPrekrocenyLimit = 18,
        imgQuestionMark32 = 19,
        imgKeyboard = 20,
        imgCount = 21
    };

    explicit TData(QObject *AParent = nullptr);
    ~TData() override;

    int Count() const { return FImages.size(); }
    // -1 for an unknown name; letter case is ignored.
    int IndexOf(const QString &AName) const;
    // Empty text / invalid size for an invalid index.
    QString Name(int AIndex) const;
    QSize ImageSize(int AIndex) const;
    // The entry drawn at its listed size; a null pixmap for an invalid index.
    QPixmap Image(int AIndex) const;
    // The entry drawn centred into ASize with its aspect ratio kept (e.g. 32 x 32 for the
    // message dialog); a null pixmap for an invalid index or an empty size.
    QPixmap Image(int AIndex, const QSize &ASize) const;
    // An icon holding the entry at its listed size and twice that; null for an invalid index.
    QIcon Icon(int AIndex) const;
    // Resource path of the entry's picture, e.g. ":/icons/ok.svg"; empty when invalid.
    QString FileName(int AIndex) const;

    // Renders an SVG resource centred into ASize, keeping its aspect ratio. Logs and
    // returns a null pixmap when the file is missing or unreadable.
    static QPixmap RenderSvg(const QString &AFileName, const QSize &ASize);

private:
    struct TImageEntry
    {
        QString Name;
        QSize Size;
        QPixmap Pixmap;
    };

    bool ValidIndex(int AIndex) const { return AIndex >= 0 && AIndex < FImages.size(); }

    QVector<TImageEntry> FImages;
};

extern TData *Data;
