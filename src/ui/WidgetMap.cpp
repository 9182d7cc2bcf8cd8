/*
 * Keeps one JSON file describing what is on screen: every visible window, plus the widgets in it
 * that have a name, text, a button role or a dish tile. Describe walks QApplication's top-level
 * widgets and recurses through their children with AddWidgets. For each listed widget it records
 * global and clipped rectangles, and for buttons and tiles it records which widget a press at the
 * visible centre would reach. WriteIfChanged compares the compact description with the last one
 * saved. Only when it differs does it add a sequence number and time and save the file through
 * QSaveFile. Both a timer and an application-wide filter on window UpdateRequest events call it.
 */
#include "ui/WidgetMap.h"

#include "model/FoodClasses.h"
#include "ui/FoodImageControl.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QSaveFile>
#include <QTimer>
#include <QWidget>

namespace {

// Polling interval in milliseconds; the UpdateRequest filter catches changes that appear and
// vanish between ticks.
constexpr int RefreshMs = 100;

QJsonObject RectJson(const QRect &ARect)
{
    // The keys w and h hold width and height, not the right and bottom edges, so a press point is
    // x + w / 2, y + h / 2.
    return QJsonObject{{QStringLiteral("x"), ARect.x()},
                       {QStringLiteral("y"), ARect.y()},
                       {QStringLiteral("w"), ARect.width()},
                       {QStringLiteral("h"), ARect.height()}};
}

QRect GlobalRect(const QWidget *AWidget)
{
    // Only the top-left corner is mapped to screen coordinates; the size is taken as it is, giving
    // the widget's area on screen.
    return QRect(AWidget->mapToGlobal(QPoint(0, 0)), AWidget->size());
}

// The part of the widget its ancestors do not clip away (a tile scrolled out of view).
QRect VisibleRect(const QWidget *AWidget)
{
    QRect rect = GlobalRect(AWidget);
    // Intersects with every ancestor up to and including the window, but not past it. Example: a
    // tile at global x 900, 200 wide, inside a viewport spanning x 0 to 999, keeps x 900 to 999,
    // 100 wide. A tile wholly outside gives an empty rectangle.
    for (const QWidget *p = AWidget; !p->isWindow() && p->parentWidget(); p = p->parentWidget())
        rect &= GlobalRect(p->parentWidget());
    return rect;
}

QString WindowName(const QWidget *AWidget)
{
    // Empty for a null widget; otherwise the window's objectName, which may itself be empty.
    return AWidget ? AWidget->window()->objectName() : QString();
}

// Painted tile elements carry no meta-object of their own.
QString ClassName(const QWidget *AWidget)
{
    // Each check returns on its first match; any other widget falls back to the class name from
    // its meta-object.
    if (dynamic_cast<const TFoodImageControl::TBox *>(AWidget))
        return QStringLiteral("TFoodImageControl::TBox");
    if (dynamic_cast<const TFoodImageControl::TText *>(AWidget))
        return QStringLiteral("TFoodImageControl::TText");
    if (dynamic_cast<const TFoodImageControl::TPicture *>(AWidget))
        return QStringLiteral("TFoodImageControl::TPicture");
    return QString::fromLatin1(AWidget->metaObject()->className());
}

bool HasText(const QWidget *AWidget, QString &AText)
{
    // Buttons, labels and tile text elements count as having text even when it is empty, so their
    // entry gets a "text" field holding an empty string.
    if (const auto *button = qobject_cast<const QAbstractButton *>(AWidget)) {
        AText = button->text();
        return true;
    }
    if (const auto *label = qobject_cast<const QLabel *>(AWidget)) {
        AText = label->text();
        return true;
    }
    if (const auto *text = dynamic_cast<const TFoodImageControl::TText *>(AWidget)) {
        AText = text->text();
        return true;
    }
    return false;
}

// The dish behind each tile's touch area now on screen.
QHash<const QWidget *, const TFoodMenuItem *> TileDishes()
{
    QHash<const QWidget *, const TFoodMenuItem *> result;
    // With no menu loaded the map is empty, so no widget is reported as a tile.
    if (!FoodMenu)
        return result;
    for (int i = 0; i < FoodMenu->Count(); ++i) {
        const TFoodMenuItem *item = FoodMenu->Items(i);
        const auto *tile = dynamic_cast<const TFoodImageControl *>(item->ImageControl());
        // Keyed by the tile's Border widget, which AddWidgets looks up by pointer. Items without a
        // tile control or without a border are left out. If two items share a border, the later
        // one wins.
        if (tile && tile->Border)
            result.insert(tile->Border, item);
    }
    return result;
}

// Where a press at the centre of ARect goes: "self" for AWidget or a child of it, else
// "window/parent/object (class)" of the widget that takes it, empty when no widget does.
QString HitAt(const QWidget *AWidget, const QRect &ARect)
{
    // widgetAt returns the topmost widget at that screen point, so a covering window or sibling
    // appears here instead of the widget itself.
    const QWidget *hit = QApplication::widgetAt(ARect.center());
    if (!hit)
        return QString();
    // A press that lands on a child, such as a tile's text element, still counts as reaching the
    // widget.
    if (hit == AWidget || AWidget->isAncestorOf(hit))
        return QStringLiteral("self");
    const QWidget *parent = hit->parentWidget();
    // Example: a label named "title" inside panel "top" of window "main" yields "main/top/title
    // (QLabel)"; missing names leave empty parts between the slashes.
    return QStringLiteral("%1/%2/%3 (%4)")
        .arg(WindowName(hit), parent ? parent->objectName() : QString(), hit->objectName(),
             ClassName(hit));
}

void AddWidgets(const QWidget *AParent, const QHash<const QWidget *, const TFoodMenuItem *> &ATiles,
                QJsonArray &AOut)
{
    // children() also holds non-widget objects such as layouts and timers; the next check skips
    // them.
    const QObjectList &children = AParent->children();
    for (const QObject *child : children) {
        if (!child->isWidgetType())
            continue;
        const auto *widget = static_cast<const QWidget *>(child);
        // Windows are skipped because Describe lists them from topLevelWidgets itself. A hidden
        // widget's whole subtree is skipped too, since the recursion below is never reached.
        if (widget->isWindow() || !widget->isVisible())
            continue;
        const TFoodMenuItem *dish = ATiles.value(widget, nullptr);
        const bool button = qobject_cast<const QAbstractButton *>(widget) != nullptr;
        QString text;
        const bool hasText = HasText(widget, text);
        // A widget with no name, no text, no button role and no tile is left out of the list, but
        // its children are still visited.
        if (!widget->objectName().isEmpty() || hasText || button || dish) {
            const QRect visible = VisibleRect(widget);
            QJsonObject entry{
                {QStringLiteral("window"), WindowName(widget)},
                {QStringLiteral("object"), widget->objectName()},
                {QStringLiteral("parent"), AParent->objectName()},
                {QStringLiteral("class"), ClassName(widget)},
                {QStringLiteral("accessibleName"), widget->accessibleName()},
                {QStringLiteral("enabled"), widget->isEnabled()},
                {QStringLiteral("rect"), RectJson(GlobalRect(widget))},
                {QStringLiteral("visible"), RectJson(visible)},
            };
            if (hasText)
                entry.insert(QStringLiteral("text"), text);
            // Only widgets a test may press get a "hit", and only when some part of them is on
            // screen.
            if ((button || dish) && !visible.isEmpty())
                entry.insert(QStringLiteral("hit"), HitAt(widget, visible));
            if (dish) {
                entry.insert(
                    QStringLiteral("tile"),
                    QJsonObject{{QStringLiteral("code"), dish->FoodCode()},
                                {QStringLiteral("number"), dish->FoodNumber()},
                                {QStringLiteral("category"), QString(dish->FoodCategory())},
                                {QStringLiteral("name"), dish->FoodName()},
                                {QStringLiteral("remains"), dish->Remains()},
                                {QStringLiteral("ordered"), dish->Ordered()}});
            }
            AOut.append(entry);
        }
        // The recursion runs for every visible non-window child, whether or not it was listed, so
        // a parent's entry comes before those of its children.
        AddWidgets(widget, ATiles, AOut);
    }
}

} // namespace

TWidgetMap::TWidgetMap(const QString &AFileName, QObject *AParent)
    : QObject(AParent)
    , FFileName(AFileName)
{
    setObjectName(QStringLiteral("WidgetMap"));
    // Parented to the map, so it is freed together with it.
    FTimer = new QTimer(this);
    FTimer->setInterval(RefreshMs);
    connect(FTimer, &QTimer::timeout, this, [this] { WriteIfChanged(); });
}

TWidgetMap::~TWidgetMap()
{
    // Removes the application-wide filter before the object goes away.
    Stop();
}

void TWidgetMap::Start()
{
    // A filter on qApp sees the events of every object; eventFilter narrows them to window
    // repaints.
    if (qApp)
        qApp->installEventFilter(this);
    FTimer->start();
    // Writes at once instead of waiting for the first tick.
    WriteIfChanged();
}

void TWidgetMap::Stop()
{
    FTimer->stop();
    if (qApp)
        qApp->removeEventFilter(this);
}

QByteArray TWidgetMap::Describe() const
{
    // The tile lookup is built once per description, not once per widget.
    const auto tiles = TileDishes();
    QJsonArray windows;
    QJsonArray widgets;
    const QWidgetList tops = QApplication::topLevelWidgets();
    for (const QWidget *top : tops) {
        // Hidden windows, and the desktop widget, are left out together with all their widgets.
        if (!top->isVisible() || top->windowType() == Qt::Desktop)
            continue;
        windows.append(QJsonObject{{QStringLiteral("object"), top->objectName()},
                                   {QStringLiteral("class"), ClassName(top)},
                                   {QStringLiteral("title"), top->windowTitle()},
                                   {QStringLiteral("modal"), top->isModal()},
                                   {QStringLiteral("enabled"), top->isEnabled()},
                                   {QStringLiteral("rect"), RectJson(top->geometry())}});
        AddWidgets(top, tiles, widgets);
    }
    // "activeModal" is an empty string both when no modal widget is active and when the active one
    // has no object name.
    const QWidget *modal = QApplication::activeModalWidget();
    const QJsonObject body{
        {QStringLiteral("activeModal"), modal ? modal->objectName() : QString()},
        {QStringLiteral("windows"), windows},
        {QStringLiteral("widgets"), widgets},
    };
    // Compact and free of seq and time, so an unchanged screen gives identical bytes for the
    // comparison in WriteIfChanged.
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

bool TWidgetMap::WriteIfChanged()
{
    // A call that arrives while a write is under way returns false and does nothing.
    if (FWriting)
        return false;
    FWriting = true;
    const QByteArray body = Describe();
    bool written = false;
    if (body != FLast) {
        // The compact text is parsed back only to add seq and time; the unchanged body remains the
        // comparison key.
        QJsonObject document = QJsonDocument::fromJson(body).object();
        // The counter advances on every attempt with a changed description, including one whose
        // save then fails.
        document.insert(QStringLiteral("seq"), ++FSeq);
        document.insert(QStringLiteral("time"), QDateTime::currentMSecsSinceEpoch());
        // QSaveFile writes to a temporary file and replaces the target on commit, so readers never
        // see half a file.
        QSaveFile file(FFileName);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(QJsonDocument(document).toJson(QJsonDocument::Indented));
            written = file.commit();
        }
        // FLast moves only on success, so a failed save is tried again on the next tick or repaint
        // even when nothing changed.
        if (written)
            FLast = body;
    }
    FWriting = false;
    return written;
}

bool TWidgetMap::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // A window is about to repaint: what it shows may stay put through a blocking wait.
    if (AEvent->type() == QEvent::UpdateRequest && AWatched->isWidgetType() &&
        static_cast<QWidget *>(AWatched)->isWindow())
        WriteIfChanged();
    // The event is never consumed, so the repaint goes ahead.
    return QObject::eventFilter(AWatched, AEvent);
}

void StartWidgetMap()
{
    const QString file = qEnvironmentVariable("PLATEWISE_WIDGET_MAP");
    // Without the variable, or without an application object, nothing is created.
    if (file.isEmpty() || !qApp)
        return;
    // Parented to qApp, so the application object frees it.
    auto *map = new TWidgetMap(file, qApp);
    // Stops the timer and the filter as soon as the event loop is about to quit.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, map, &TWidgetMap::Stop);
    map->Start();
}
