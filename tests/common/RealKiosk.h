#pragma once

// The built kiosk executable driven with real input: its own Xvfb display, taps through
// xdotool at the point a person would touch, cards through a pseudo-terminal, and what is on
// screen read back from the kiosk's widget map (PLATEWISE_WIDGET_MAP). The reference canteen
// server runs beside it. Link with platewise_core and Qt6::Sql, call
// canteen_server_fixture(<target>) and define PLATEWISE_EXE as the kiosk executable.
//
//     TRealKiosk kiosk;
//     QVERIFY2(kiosk.StartDisplay() && kiosk.StartServer(), qPrintable(kiosk.Error()));
//     QVERIFY2(kiosk.StartKiosk(), qPrintable(kiosk.Error()));
//     QVERIFY2(kiosk.Tap(TRealKiosk::FirstTile()), qPrintable(kiosk.Error()));
//
// StopServer() and RestartServer() make an outage the kiosk did not see coming; ScreenImage()
// and CountPixels() read back what was drawn; WaitForLog() waits for a line of the kiosk's log.

#include "../cardreader/PtyPair.h"
#include "CanteenServerFixture.h"
#include "ServerSql.h"
#include "core/PasswordCipher.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <optional>
#include <unistd.h>

#ifndef PLATEWISE_EXE
#error "PLATEWISE_EXE is not defined: give the test the path of the PlateWise executable"
#endif

class TRealKiosk
{
public:
    // One widget of the map; rectangles are global screen pixels.
    struct Widget
    {
        QString Window;
        QString Object;
        QString Parent;
        QString Class;
        QString Text;
        QString AccessibleName;
        bool Enabled = false;
        QRect Rect;
        QRect Visible;    // the part not clipped by its ancestors
        QString Hit;      // where a press at the centre goes: "self" or another widget
        QJsonObject Tile; // the dish of a tile's touch area: code, number, category, ...

        bool IsTile() const { return !Tile.isEmpty(); }
        int DishNumber() const { return Tile.value(QStringLiteral("number")).toInt(); }
        QString Describe() const
        {
            QString text = Window + QLatin1Char('/') + Parent + QLatin1Char('/') + Object +
                           QStringLiteral(" (") + Class + QStringLiteral(") \"") + Text +
                           QStringLiteral("\" at %1,%2 %3x%4")
                               .arg(Visible.x())
                               .arg(Visible.y())
                               .arg(Visible.width())
                               .arg(Visible.height());
            if (!Enabled)
                text += QStringLiteral(" disabled");
            if (!Hit.isEmpty() && Hit != QLatin1String("self"))
                text += QStringLiteral(" covered by ") + Hit;
            return text;
        }
    };

    struct Window
    {
        QString Object;
        QString Class;
        bool Modal = false;
        QRect Rect;
    };

    // What the kiosk last wrote; Seq is -1 when there is no readable map.
    struct Map
    {
        qint64 Seq = -1;
        QString ActiveModal;
        QList<Window> Windows;
        QList<Widget> Widgets;
        QByteArray Raw;

        bool HasWindow(const QString &AObject) const
        {
            for (const Window &w : Windows)
                if (w.Object == AObject)
                    return true;
            return false;
        }
        QList<Widget> FindAll(const std::function<bool(const Widget &)> &AMatch) const
        {
            QList<Widget> result;
            for (const Widget &w : Widgets)
                if (AMatch(w))
                    result.append(w);
            return result;
        }
        std::optional<Widget> Find(const std::function<bool(const Widget &)> &AMatch) const
        {
            for (const Widget &w : Widgets)
                if (AMatch(w))
                    return w;
            return std::nullopt;
        }
        // The tiles' touch areas in reading order (rows top to bottom, then left to right).
        QList<Widget> Tiles() const
        {
            QList<Widget> tiles = FindAll([](const Widget &w) { return w.IsTile(); });
            std::sort(tiles.begin(), tiles.end(), [](const Widget &a, const Widget &b) {
                return a.Rect.y() != b.Rect.y() ? a.Rect.y() < b.Rect.y() : a.Rect.x() < b.Rect.x();
            });
            return tiles;
        }
        // Text of the first widget named AObject in window AWindow; empty when none is shown.
        QString Text(const QString &AWindow, const QString &AObject) const
        {
            const auto w =
                Find([&](const Widget &x) { return x.Window == AWindow && x.Object == AObject; });
            return w ? w->Text : QString();
        }
        // A few lines for a failure message: the windows and the texts on screen.
        QString Summary() const
        {
            QStringList lines;
            for (const Window &w : Windows)
                lines << QStringLiteral("window %1 (%2)").arg(w.Object, w.Class);
            for (const Widget &w : Widgets)
                if (!w.Text.trimmed().isEmpty() && !w.Class.startsWith(QLatin1String("TFood")))
                    lines << QStringLiteral("  ") + w.Describe();
            return lines.join(QLatin1Char('\n'));
        }
    };

    using Match = std::function<bool(const Widget &)>;

    // Matchers for Tap, WaitForWidget and Map::Find; an empty window matches every window.
    static Match ByObject(const QString &AObject, const QString &AWindow = QString())
    {
        return [=](const Widget &w) {
            return w.Object == AObject && (AWindow.isEmpty() || w.Window == AWindow);
        };
    }
    static Match ByText(const QString &AText, const QString &AWindow = QString())
    {
        return [=](const Widget &w) {
            return w.Text == AText && (AWindow.isEmpty() || w.Window == AWindow);
        };
    }
    static Match ByTextStart(const QString &APrefix, const QString &AWindow = QString())
    {
        return [=](const Widget &w) {
            return w.Text.startsWith(APrefix) && (AWindow.isEmpty() || w.Window == AWindow);
        };
    }
    static Match ByAccessibleName(const QString &AName, const QString &AWindow = QString())
    {
        return [=](const Widget &w) {
            return w.AccessibleName == AName && (AWindow.isEmpty() || w.Window == AWindow);
        };
    }
    static Match TileOfDish(int ANumber)
    {
        return [=](const Widget &w) {
            return w.IsTile() && w.DishNumber() == ANumber;
        };
    }
    static Match TileOfCode(const QString &ACode)
    {
        return [=](const Widget &w) {
            return w.IsTile() && w.Tile.value(QStringLiteral("code")).toString() == ACode;
        };
    }
    // The first tile in reading order whose dish has portions left.
    static Match FirstTile()
    {
        return [](const Widget &w) {
            return w.IsTile() && w.Tile.value(QStringLiteral("remains")).toInt() != 0;
        };
    }

    struct Options
    {
        QString Canteen = QStringLiteral("J01");
        int AutoCloseSeconds = 600; // no step is cut off by inactivity
    };

    // How long a target must have been on screen, unchanged, before a finger touches it.
    static constexpr int SettleMs = 400;

    TRealKiosk() = default;
    ~TRealKiosk()
    {
        StopKiosk();
        StopDisplay();
        QSqlDatabase::removeDatabase(QStringLiteral("real-kiosk"));
    }
    TRealKiosk(const TRealKiosk &) = delete;
    TRealKiosk &operator=(const TRealKiosk &) = delete;

    // The tools this harness needs that are not installed, empty when all are.
    static QStringList MissingTools()
    {
        QStringList missing;
        for (const char *tool : {"Xvfb", "xdotool", "import"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                missing << QString::fromLatin1(tool);
        return missing;
    }

    // Starts Xvfb (1024 x 768) on the first free display of :150..:199.
    bool StartDisplay()
    {
        StopDisplay();
        const int first = int(QCoreApplication::applicationPid() % 50);
        for (int i = 0; i < 50; ++i) {
            const int number = 150 + (first + i) % 50;
            if (QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)) ||
                QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)))
                continue;
            auto xvfb = std::make_unique<QProcess>();
            xvfb->setProgram(QStringLiteral("Xvfb"));
            xvfb->setArguments({QStringLiteral(":%1").arg(number), QStringLiteral("-screen"),
                                QStringLiteral("0"), QStringLiteral("1024x768x24"),
                                QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                QStringLiteral("-noreset")});
            xvfb->setStandardOutputFile(QProcess::nullDevice());
            xvfb->setStandardErrorFile(QProcess::nullDevice());
            xvfb->start();
            if (!xvfb->waitForStarted(5000))
                return fail(QStringLiteral("cannot start Xvfb: %1").arg(xvfb->errorString()));
            const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(number);
            QProcess *p = xvfb.get();
            WaitUntil([&] { return QFileInfo::exists(socket) || p->state() != QProcess::Running; },
                      10000);
            if (p->state() == QProcess::Running && QFileInfo::exists(socket)) {
                FXvfb = std::move(xvfb);
                FDisplay = QStringLiteral(":%1").arg(number);
                return true;
            }
            // Taken by someone else meanwhile: try the next number.
            xvfb->kill();
            xvfb->waitForFinished(2000);
        }
        return fail(QStringLiteral("no free display among :150..:199 for Xvfb"));
    }

    void StopDisplay()
    {
        if (!FXvfb)
            return;
        FXvfb->terminate();
        if (!FXvfb->waitForFinished(5000)) {
            FXvfb->kill();
            FXvfb->waitForFinished(2000);
        }
        FXvfb.reset();
        FDisplay.clear();
    }

    bool StartServer()
    {
        if (!FServer.start())
            return fail(FServer.errorString());
        return true;
    }

    // The server goes away as in an outage, and comes back on the same port with its data.
    void StopServer() { FServer.stop(); }
    bool RestartServer()
    {
        if (!FServer.restart())
            return fail(FServer.errorString());
        return true;
    }
    bool ServerRunning() const { return FServer.isRunning(); }

    // Lays out a fresh kiosk folder (the executable copied, PlateWise.ini beside it, the
    // server's dish pictures) and starts the kiosk on the display; waits for the order screen
    // with tiles and without a notice.
    bool StartKiosk() { return StartKiosk(Options()); }
    bool StartKiosk(const Options &AOptions)
    {
        StopKiosk();
        if (FDisplay.isEmpty() || !FServer.isRunning())
            return fail(QStringLiteral("StartDisplay() and StartServer() come first"));
        FDir = std::make_unique<QTemporaryDir>();
        FPty = std::make_unique<PtyPair>();
        if (!FDir->isValid() || !FPty->Open())
            return fail(QStringLiteral("no temporary folder or pseudo-terminal"));
        // The kiosk and Xvfb must not inherit the reader's ends.
        for (int fd : {FPty->Master, FPty->Slave})
            ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);

        // The kiosk finds its INI beside the resolved executable path, so a copy, not a link.
        const QString exe = FDir->filePath(QStringLiteral("PlateWise"));
        if (!QFile::copy(QStringLiteral(PLATEWISE_EXE), exe) ||
            !QFile::setPermissions(exe, QFile::permissions(QStringLiteral(PLATEWISE_EXE)) |
                                            QFileDevice::ExeOwner))
            return fail(QStringLiteral("cannot copy %1").arg(QStringLiteral(PLATEWISE_EXE)));
        QString ini = QStringLiteral("[config]\r\nServerIP=127.0.0.1\r\nServerPort=%1\r\n"
                                     "CardReaderPort=%2\r\nTerminalCode=%3\r\nTerminalPsw=%4\r\n"
                                     "AutoCloseTimeout=%5\r\nScreenSaverTime=3600\r\n"
                                     "DebugLog=1\r\n")
                          .arg(FServer.port())
                          .arg(FPty->SlavePath, FServer.terminalCode(),
                               TPasswordCipher::Encipher(FServer.terminalPassword()))
                          .arg(AOptions.AutoCloseSeconds);
        if (!AOptions.Canteen.isEmpty())
            ini += QStringLiteral("Canteen=%1\r\n").arg(AOptions.Canteen);
        if (!WriteFile(FDir->filePath(QStringLiteral("PlateWise.ini")), ini.toUtf8()))
            return fail(QStringLiteral("cannot write PlateWise.ini"));
        // The help and allergen viewers need a document to open.
        for (const char *name : {"help.html", "allergens.html"})
            if (!WriteFile(FDir->filePath(QString::fromLatin1(name)),
                           QByteArrayLiteral("<html><body><h1>PlateWise</h1></body></html>")))
                return fail(QStringLiteral("cannot write %1").arg(QString::fromLatin1(name)));
        const QDir pictures(FServer.filesDir() + QStringLiteral("/items/pictures"));
        QDir().mkpath(FDir->filePath(QStringLiteral("pictures")));
        const QStringList files = pictures.entryList(QDir::Files);
        for (const QString &file : files)
            QFile::copy(pictures.filePath(file),
                        FDir->filePath(QStringLiteral("pictures/") + file));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), FDisplay);
        env.insert(QStringLiteral("PLATEWISE_WIDGET_MAP"), MapPath());
        FKiosk = std::make_unique<QProcess>();
        FKiosk->setProcessEnvironment(env);
        FKiosk->setWorkingDirectory(FDir->path());
        FKiosk->setStandardOutputFile(FDir->filePath(QStringLiteral("kiosk.out")));
        FKiosk->setStandardErrorFile(FDir->filePath(QStringLiteral("kiosk.out")),
                                     QIODevice::Append);
        FKiosk->start(exe, {});
        if (!FKiosk->waitForStarted(10000))
            return fail(QStringLiteral("cannot start the kiosk: %1").arg(FKiosk->errorString()));

        const bool ready = WaitForMap(
            [](const Map &AMap) {
                // A notice a person can read means the kiosk is not ready yet.
                return AMap.HasWindow(QStringLiteral("frmMain")) && !AMap.Tiles().isEmpty() &&
                       AMap.Text(QStringLiteral("frmMain"), QStringLiteral("lblNotice"))
                           .trimmed()
                           .isEmpty();
            },
            30000);
        if (!ready)
            return fail(QStringLiteral("the order screen with tiles did not come up\n") + FError);
        return true;
    }

    void StopKiosk()
    {
        if (FKiosk) {
            FKiosk->terminate();
            if (!FKiosk->waitForFinished(5000)) {
                FKiosk->kill();
                FKiosk->waitForFinished(2000);
            }
            FKiosk.reset();
        }
        FPty.reset();
        FLastTap.clear();
    }

    bool KioskRunning() const { return FKiosk && FKiosk->state() == QProcess::Running; }

    QString MapPath() const
    {
        return FDir ? FDir->filePath(QStringLiteral("widget-map.json")) : QString();
    }

    Map ReadMap() const
    {
        Map map;
        QFile file(MapPath());
        if (!file.open(QIODevice::ReadOnly))
            return map;
        map.Raw = file.readAll();
        const QJsonObject root = QJsonDocument::fromJson(map.Raw).object();
        if (root.isEmpty())
            return map;
        map.Seq = root.value(QStringLiteral("seq")).toInteger(-1);
        map.ActiveModal = root.value(QStringLiteral("activeModal")).toString();
        const QJsonArray windows = root.value(QStringLiteral("windows")).toArray();
        for (const QJsonValue &value : windows) {
            const QJsonObject o = value.toObject();
            map.Windows.append({o.value(QStringLiteral("object")).toString(),
                                o.value(QStringLiteral("class")).toString(),
                                o.value(QStringLiteral("modal")).toBool(),
                                RectOf(o.value(QStringLiteral("rect")))});
        }
        const QJsonArray widgets = root.value(QStringLiteral("widgets")).toArray();
        for (const QJsonValue &value : widgets) {
            const QJsonObject o = value.toObject();
            Widget w;
            w.Window = o.value(QStringLiteral("window")).toString();
            w.Object = o.value(QStringLiteral("object")).toString();
            w.Parent = o.value(QStringLiteral("parent")).toString();
            w.Class = o.value(QStringLiteral("class")).toString();
            w.Text = o.value(QStringLiteral("text")).toString();
            w.AccessibleName = o.value(QStringLiteral("accessibleName")).toString();
            w.Enabled = o.value(QStringLiteral("enabled")).toBool();
            w.Rect = RectOf(o.value(QStringLiteral("rect")));
            w.Visible = RectOf(o.value(QStringLiteral("visible")));
            w.Hit = o.value(QStringLiteral("hit")).toString();
            w.Tile = o.value(QStringLiteral("tile")).toObject();
            map.Widgets.append(w);
        }
        return map;
    }

    // Waits until ACondition holds for the map; on a time-out Error() tells what was shown.
    bool WaitForMap(const std::function<bool(const Map &)> &ACondition, int ATimeoutMs = 15000)
    {
        Map map;
        const bool met = WaitUntil(
            [&] {
                map = ReadMap();
                return map.Seq >= 0 && ACondition(map);
            },
            ATimeoutMs);
        if (!met)
            fail(QStringLiteral("not met within %1 ms; last tap: %2\non screen:\n%3%4")
                     .arg(ATimeoutMs)
                     .arg(FLastTap.isEmpty() ? QStringLiteral("none") : FLastTap, map.Summary(),
                          KioskState()));
        return met;
    }

    std::optional<Widget> WaitForWidget(const Match &AMatch, int ATimeoutMs = 15000)
    {
        std::optional<Widget> found;
        WaitForMap(
            [&](const Map &AMap) {
                found = AMap.Find(AMatch);
                return found.has_value();
            },
            ATimeoutMs);
        return found;
    }

    // Waits for the target to be shown, enabled and unchanged for SettleMs, then touches the
    // centre of its visible part. Returns the widget touched.
    std::optional<Widget> Tap(const Match &AMatch, int ATimeoutMs = 15000)
    {
        return TapTimes(AMatch, 1, ATimeoutMs);
    }
    // Two touches about 80 ms apart.
    std::optional<Widget> DoubleTap(const Match &AMatch, int ATimeoutMs = 15000)
    {
        return TapTimes(AMatch, 2, ATimeoutMs);
    }

    bool TapAt(const QPoint &APoint) { return Click(APoint, 1); }
    bool DoubleTapAt(const QPoint &APoint) { return Click(APoint, 2); }
    // A tap at AFirst and, AGapMs later, one at ASecond: a finger quicker than what it sets off.
    bool TapTwice(const QPoint &AFirst, const QPoint &ASecond, int AGapMs = 80)
    {
        const auto tap = [](const QPoint &APoint) {
            return QStringList{QStringLiteral("mousemove"), QString::number(APoint.x()),
                               QString::number(APoint.y()), QStringLiteral("click"),
                               QStringLiteral("1")};
        };
        return Xdotool(tap(AFirst) +
                       QStringList{QStringLiteral("sleep"), QString::number(AGapMs / 1000.0)} +
                       tap(ASecond));
    }

    bool PresentCard(const QString &ACard)
    {
        if (!FPty || !FPty->Write(ACard.toLatin1() + "\r\n"))
            return fail(QStringLiteral("cannot write the card into the pseudo-terminal"));
        return true;
    }

    // Saves the whole screen as <AName>.png into $PLATEWISE_SNAPSHOT_DIR, or the kiosk folder
    // when unset. Returns the file, empty on failure.
    QString Screenshot(const QString &AName)
    {
        QString dir = qEnvironmentVariable("PLATEWISE_SNAPSHOT_DIR");
        if (dir.isEmpty() && FDir)
            dir = FDir->path();
        if (dir.isEmpty() || FDisplay.isEmpty())
            return QString();
        QDir().mkpath(dir);
        const QString file = QDir(dir).filePath(AName + QStringLiteral(".png"));
        QProcess import;
        import.start(QStringLiteral("import"),
                     {QStringLiteral("-display"), FDisplay, QStringLiteral("-window"),
                      QStringLiteral("root"), file});
        if (!import.waitForFinished(15000) || import.exitCode() != 0 || !QFileInfo::exists(file)) {
            fail(QStringLiteral("import failed: %1")
                     .arg(QString::fromLocal8Bit(import.readAllStandardError())));
            return QString();
        }
        return file;
    }

    // A screenshot (see Screenshot) read back; a null image on failure.
    QImage ScreenImage(const QString &AName)
    {
        const QString file = Screenshot(AName);
        QImage image;
        if (file.isEmpty() || !image.load(file))
            fail(QStringLiteral("cannot read the screenshot %1").arg(file));
        return image;
    }

    // How many pixels of ARect in AImage AMatch accepts.
    static int CountPixels(const QImage &AImage, const QRect &ARect,
                           const std::function<bool(const QColor &)> &AMatch)
    {
        const QRect area = ARect & AImage.rect();
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (AMatch(AImage.pixelColor(x, y)))
                    ++count;
        return count;
    }

    // Waits for a log line containing AText at index AFrom or later; returns its index, -1 on a
    // time-out.
    int WaitForLog(const QString &AText, int AFrom = 0, int ATimeoutMs = 15000)
    {
        int found = -1;
        const bool met = WaitUntil(
            [&] {
                const QStringList lines = LogLines();
                for (int i = qMax(0, AFrom); i < lines.size() && found < 0; ++i)
                    if (lines.at(i).contains(AText))
                        found = i;
                return found >= 0;
            },
            ATimeoutMs);
        if (!met)
            fail(QStringLiteral("no log line \"%1\" from line %2 within %3 ms%4")
                     .arg(AText)
                     .arg(AFrom)
                     .arg(ATimeoutMs)
                     .arg(KioskState()));
        return found;
    }

    // The kiosk's diagnostic log lines so far, oldest first.
    QStringList LogLines() const
    {
        QStringList lines;
        if (!FDir)
            return lines;
        const QDir log(FDir->filePath(QStringLiteral("log")));
        const QStringList files = log.entryList({QStringLiteral("*.log")}, QDir::Files, QDir::Name);
        for (const QString &name : files) {
            QFile file(log.filePath(name));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QStringList part =
                QString::fromUtf8(file.readAll())
                    .split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
            lines += part;
        }
        return lines;
    }

    // First column of the first row against the server's database, "!error" on failure.
    QString Sql(const QString &AQuery)
    {
        return PlateWiseTest::ServerSql(QStringLiteral("real-kiosk"), FServer.dbPath(), AQuery);
    }

    // Runs the event loop for AMs milliseconds.
    static void Sleep(int AMs)
    {
        QEventLoop loop;
        QTimer::singleShot(AMs, &loop, &QEventLoop::quit);
        loop.exec();
    }

    static bool WaitUntil(const std::function<bool()> &ACondition, int ATimeoutMs)
    {
        QElapsedTimer clock;
        clock.start();
        while (!ACondition()) {
            if (clock.elapsed() > ATimeoutMs)
                return false;
            Sleep(20);
        }
        return true;
    }

    CanteenServerFixture &Server() { return FServer; }
    QString Folder() const { return FDir ? FDir->path() : QString(); }
    QString Display() const { return FDisplay; }
    QString Error() const { return FError; }

private:
    std::optional<Widget> TapTimes(const Match &AMatch, int ATimes, int ATimeoutMs)
    {
        // The same widget in the same state for SettleMs: a finger has seen it and moves.
        std::optional<Widget> target;
        QString key;
        QElapsedTimer since;
        const bool ready = WaitForMap(
            [&](const Map &AMap) {
                const std::optional<Widget> w = AMap.Find(AMatch);
                const QString now = w ? w->Describe() + w->Window + w->Parent : QString();
                if (now != key) {
                    key = now;
                    since.start();
                }
                target = w;
                return w && w->Enabled && !w->Visible.isEmpty() && since.elapsed() >= SettleMs;
            },
            ATimeoutMs);
        if (!ready) {
            FError = QStringLiteral("nothing to tap: ") +
                     (target ? target->Describe() : QStringLiteral("no such widget")) +
                     QLatin1Char('\n') + FError;
            return std::nullopt;
        }
        if (!Click(target->Visible.center(), ATimes))
            return std::nullopt;
        FLastTap = target->Describe();
        return target;
    }

    bool Click(const QPoint &APoint, int ATimes)
    {
        QStringList args{QStringLiteral("mousemove"), QString::number(APoint.x()),
                         QString::number(APoint.y()), QStringLiteral("click")};
        if (ATimes > 1)
            args << QStringLiteral("--repeat") << QString::number(ATimes)
                 << QStringLiteral("--delay") << QStringLiteral("80");
        args << QStringLiteral("1");
        return Xdotool(args);
    }

    // One xdotool run, so the steps of a chain keep their timing.
    bool Xdotool(const QStringList &AArgs)
    {
        QProcess xdotool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), FDisplay);
        xdotool.setProcessEnvironment(env);
        xdotool.start(QStringLiteral("xdotool"), AArgs);
        if (!xdotool.waitForFinished(10000) || xdotool.exitStatus() != QProcess::NormalExit ||
            xdotool.exitCode() != 0)
            return fail(QStringLiteral("xdotool %1 failed: %2")
                            .arg(AArgs.join(QLatin1Char(' ')),
                                 QString::fromLocal8Bit(xdotool.readAllStandardError())));
        return true;
    }

    // The kiosk's end and its last log lines, for failure messages.
    QString KioskState() const
    {
        QString text;
        if (FKiosk && FKiosk->state() == QProcess::NotRunning)
            text += QStringLiteral("\nthe kiosk has ended (exit code %1)").arg(FKiosk->exitCode());
        const QStringList log = LogLines();
        if (!log.isEmpty())
            text += QStringLiteral("\n--- kiosk log (last lines) ---\n") +
                    log.mid(qMax(0, log.size() - 15)).join(QLatin1Char('\n'));
        return text;
    }

    static QRect RectOf(const QJsonValue &AValue)
    {
        const QJsonObject o = AValue.toObject();
        return QRect(o.value(QStringLiteral("x")).toInt(), o.value(QStringLiteral("y")).toInt(),
                     o.value(QStringLiteral("w")).toInt(), o.value(QStringLiteral("h")).toInt());
    }

    static bool WriteFile(const QString &APath, const QByteArray &AData)
    {
        QFile file(APath);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
               file.write(AData) == AData.size();
    }

    bool fail(const QString &AError)
    {
        FError = AError;
        return false;
    }

    CanteenServerFixture FServer;
    std::unique_ptr<QProcess> FXvfb;
    QString FDisplay;
    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<PtyPair> FPty;
    std::unique_ptr<QProcess> FKiosk;
    QString FLastTap;
    QString FError;
};
