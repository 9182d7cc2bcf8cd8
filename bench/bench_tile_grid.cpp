// Prints how long a grid of 12 dish tiles with pictures takes to build, load, lay out and
// paint (offscreen). Run: QT_QPA_PLATFORM=offscreen ./bench_tile_grid [rounds [frame.png]]

#include "core/ConfigClass.h"
#include "model/FoodClasses.h"
#include "ui/FoodImageControl.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextStream>
#include <QWidget>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // At least one round, so the per-frame averages never divide by zero; default 50.
    const int rounds = argc > 1 ? qMax(1, QString::fromLocal8Bit(argv[1]).toInt()) : 50;
    // Pictures and config live in a temporary directory that is deleted when dir goes out of scope
    // at the end of main.
    QTemporaryDir dir;
    const QString pictures = dir.filePath(QStringLiteral("pictures/"));
    QDir().mkpath(pictures);
    TConfig config(dir.filePath(QStringLiteral("PlateWise")));
    config.SetPictureDir(pictures);
    TFoodMenu menu(&config);
    // Twelve 1600x1200 pictures, each in its own hue (i * 30 mod 360: 30, 60 … 330, then 0 for i =
    // 12) with a white ellipse, saved as JPEG because of the ".jpg" suffix.
    for (int i = 1; i <= 12; ++i) {
        QImage image(1600, 1200, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(i * 30 % 360, 160, 200));
        QPainter painter(&image);
        painter.setBrush(Qt::white);
        painter.drawEllipse(image.rect().adjusted(300, 200, -300, -200));
        painter.end();
        image.save(pictures + QString::number(i) + QStringLiteral(".jpg"));
        menu.AddItem(QStringLiteral("A"), QString(), QString::number(i), QString::number(i),
                     QStringLiteral("Bravčový rezeň so zemiakovou kašou %1").arg(i),
                     QStringLiteral("150 g"), QStringLiteral("1, 3, 7"), QStringLiteral("3.10"),
                     QStringLiteral("1.20"), QString::number(i % 4));
    }
    TFoodImageControl::RegisterFactory();

    QWidget grid;
    auto *layout = new QGridLayout(&grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Three equal columns by four equal rows give the twelve cells the tiles fill.
    for (int c = 0; c < 3; ++c)
        layout->setColumnStretch(c, 1);
    for (int r = 0; r < 4; ++r)
        layout->setRowStretch(r, 1);
    grid.resize(1024, 600);
    grid.show();
    menu.SetParentLayout(layout);

    QElapsedTimer clock;
    clock.start();
    // processEvents runs inside the timed section so the first layout pass is counted in the
    // creation time.
    menu.CreateImageControls(QChar());
    QCoreApplication::processEvents();
    const double createMs = clock.nsecsElapsed() / 1e6;

    clock.restart();
    for (int i = 0; i < menu.Count(); ++i)
        static_cast<TFoodImageControl *>(menu.Items(i)->ImageControl())
            ->LoadImageFromFile(QString());
    const double loadMs = clock.nsecsElapsed() / 1e6;

    // One untimed render before starting the clock, so the average is not skewed by the first
    // frame.
    QImage frame(grid.size(), QImage::Format_ARGB32_Premultiplied);
    grid.render(&frame);
    clock.restart();
    for (int i = 0; i < rounds; ++i)
        grid.render(&frame);
    const double paintMs = clock.nsecsElapsed() / 1e6 / rounds;

    clock.restart();
    for (int i = 0; i < rounds; ++i) {
        // Alternating widths of 1000 and 1024 force a real relayout each round; processEvents
        // applies the resize before the render.
        grid.resize(i % 2 ? 1024 : 1000, 600);
        QCoreApplication::processEvents();
        grid.render(&frame);
    }
    const double resizeMs = clock.nsecsElapsed() / 1e6 / rounds;
    // An optional second argument saves the last rendered frame for inspection.
    if (argc > 2)
        frame.save(QString::fromLocal8Bit(argv[2]));
    menu.DestroyImageControls();

    QTextStream out(stdout);
    out << "12 tiles, 1600x1200 JPEG pictures, 1024x600 grid, " << rounds << " rounds\n";
    out << QStringLiteral("create + first layout: %1 ms\n").arg(createMs, 0, 'f', 2);
    out << QStringLiteral("load 12 pictures:      %1 ms\n").arg(loadMs, 0, 'f', 2);
    out << QStringLiteral("repaint whole grid:    %1 ms per frame\n").arg(paintMs, 0, 'f', 2);
    out << QStringLiteral("resize + repaint:      %1 ms per frame\n").arg(resizeMs, 0, 'f', 2);
    return 0;
}
