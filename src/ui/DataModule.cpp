/*
 * Builds the process-wide image list once. The constructor walks the fixed table of names and
 * sizes, renders each SVG resource at its listed size, and keeps name, size and pixmap together,
 * so later lookups by index or by name only read that vector. Asking Image for another size, or
 * asking for an Icon, renders the resource again through RenderSvg instead of scaling the stored
 * pixmap. The first instance built registers itself in the global Data pointer and clears it when
 * destroyed. Every accessor that takes an index checks the range first and returns an empty value
 * for a bad one.
 */
#include "ui/DataModule.h"

#include "core/General.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

// Null until the first TData is constructed, and null again after that instance is destroyed, so
// readers must cope with null.
TData *Data = nullptr;

namespace {

// One row of the image table: the resource's base name and the pixel size the constructor renders
// it at, once.
struct TImageDef
{
    const char *Name;
    int Width;
    int Height;
};

// Order and sizes are part of the screens' contract: they address entries by index.
const TImageDef ImageDefs[TData::imgCount] = {
    {"arrow_left", 32, 32},
    {"arror_right", 32, 32},
    {"prilozit_CARD_reverse", 74, 55},
    {"exit", 55, 47},
    {"menu_jedalne", 32, 29},
    {"order", 32, 30},
    {"burza", 31, 32},
    {"prehlad", 25, 32},
    {"my_acc", 27, 32},
    {"calendar", 30, 32},
    {"finish_order", 31, 30},
    {"cancel_order", 32, 31},
    {"insert_burza", 28, 31},
    {"card_refresh", 32, 20},
    {"cancel_card", 32, 20},
    {"ok", 32, 32},
    {"close", 32, 32},
    {"nedostatok_penazi", 32, 29},
    {"prekroceny_limit", 32, 32},
    {"question-mark-32", 32, 32},
    {"keyboard", 32, 32},
};

// Maps a base name to its SVG resource path, e.g. "ok" gives ":/icons/ok.svg"; whether the
// resource exists is not checked here.
QString IconFileName(const QString &AName)
{
    return QStringLiteral(":/icons/") + AName + QStringLiteral(".svg");
}

} // namespace

TData::TData(QObject *AParent)
    : QObject(AParent)
{
    setObjectName(QStringLiteral("Data"));
    FImages.reserve(imgCount);
    for (const TImageDef &def : ImageDefs) {
        TImageEntry entry;
        entry.Name = QString::fromLatin1(def.Name);
        entry.Size = QSize(def.Width, def.Height);
        // A missing or unreadable resource leaves a null pixmap in the entry instead of failing,
        // so every later entry keeps its index.
        entry.Pixmap = RenderSvg(IconFileName(entry.Name), entry.Size);
        FImages.append(entry);
    }
    // The module is a process-wide single instance; the first one becomes the global.
    if (!Data)
        Data = this;
}

TData::~TData()
{
    if (Data == this)
        Data = nullptr;
}

int TData::IndexOf(const QString &AName) const
{
    for (int i = 0; i < FImages.size(); ++i) {
        // The match ignores letter case and the first match wins, e.g. "OK" finds entry 15.
        if (FImages.at(i).Name.compare(AName, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString TData::Name(int AIndex) const
{
    return ValidIndex(AIndex) ? FImages.at(AIndex).Name : QString();
}

QSize TData::ImageSize(int AIndex) const
{
    return ValidIndex(AIndex) ? FImages.at(AIndex).Size : QSize();
}

QString TData::FileName(int AIndex) const
{
    return ValidIndex(AIndex) ? IconFileName(FImages.at(AIndex).Name) : QString();
}

QPixmap TData::Image(int AIndex) const
{
    if (!ValidIndex(AIndex)) {
        LogDebug(QStringLiteral("!!Data.Image invalid index=%1").arg(AIndex));
        return QPixmap();
    }
    return FImages.at(AIndex).Pixmap;
}

QPixmap TData::Image(int AIndex, const QSize &ASize) const
{
    if (!ValidIndex(AIndex)) {
        LogDebug(QStringLiteral("!!Data.Image invalid index=%1").arg(AIndex));
        return QPixmap();
    }
    // The listed size returns the stored pixmap; any other size renders the file again on every
    // call, with no caching.
    if (ASize == FImages.at(AIndex).Size)
        return FImages.at(AIndex).Pixmap;
    return RenderSvg(FileName(AIndex), ASize);
}

QIcon TData::Icon(int AIndex) const
{
    if (!ValidIndex(AIndex)) {
        LogDebug(QStringLiteral("!!Data.Icon invalid index=%1").arg(AIndex));
        return QIcon();
    }
    const TImageEntry &entry = FImages.at(AIndex);
    QIcon icon;
    if (!entry.Pixmap.isNull())
        icon.addPixmap(entry.Pixmap);
    // The double-size copy is rendered on each call so dense screens get a sharp picture; a 32 x
    // 32 entry adds a 64 x 64 pixmap.
    const QPixmap large = RenderSvg(FileName(AIndex), entry.Size * 2);
    if (!large.isNull())
        icon.addPixmap(large);
    return icon;
}

QPixmap TData::RenderSvg(const QString &AFileName, const QSize &ASize)
{
    if (ASize.isEmpty()) {
        LogDebug(QStringLiteral("!!Data.RenderSvg empty size (%1)").arg(AFileName));
        return QPixmap();
    }
    if (!QFile::exists(AFileName)) {
        LogDebug(QStringLiteral("!!Data.RenderSvg missing file (%1)").arg(AFileName));
        return QPixmap();
    }
    QSvgRenderer renderer(AFileName);
    if (!renderer.isValid()) {
        LogDebug(QStringLiteral("!!Data.RenderSvg unreadable file (%1)").arg(AFileName));
        return QPixmap();
    }
    // Keep the drawing's proportions; a picture drawn into a box of another shape is
    // centred in it rather than stretched.
    QSizeF drawn = renderer.viewBoxF().size();
    // An SVG without a viewBox falls back to its default size, so the aspect ratio still has a
    // source.
    if (drawn.isEmpty())
        drawn = renderer.defaultSize();
    drawn.scale(ASize, Qt::KeepAspectRatio);
    // Example: a 55 x 47 drawing asked into 32 x 32 scales to about 32 x 27.3, so the target
    // starts about 2.3 px down and is flush left.
    const QRectF target((ASize.width() - drawn.width()) / 2.0,
                        (ASize.height() - drawn.height()) / 2.0, drawn.width(), drawn.height());

    QPixmap pixmap(ASize);
    // A transparent fill makes the margins left by centring show whatever lies behind the pixmap.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    renderer.render(&painter, target);
    // The painter is ended before the pixmap is returned, so the pixmap is no longer its active
    // paint device.
    painter.end();
    return pixmap;
}
