#pragma once

#include "core/Types.h"

#include <QDialog>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>

class QAbstractScrollArea;
class QLabel;
class QPushButton;

// Frameless modal dialog of the kiosk placed relative to the main window and created for one
// use. It drives the inactivity countdown through the callbacks its creator installs, restarts
// it on touches of the areas a subclass names, closes once (FormClose runs on the first done)
// and keeps itself registered as the current instance of its kind until it closes.
class TKioskDialog : public QDialog
{
    Q_OBJECT

public:
    ~TKioskDialog() override;

    // The inactivity timeout ran out while this dialog was in front.
    virtual void AutoCancelTimeout() = 0;

    TEventProc FAutoCancelStartProc;
    TEventProc FAutoCancelStopProc;

public slots:
    void done(int AResult) override;

protected:
    // AMainWindow (may be null: the window named frmMain, else the primary screen) gives the
    // dialog's geometry. AObjectName names the dialog in the style sheet and in the log.
    TKioskDialog(QWidget *AMainWindow, const QString &AObjectName);

    // Makes this dialog the current instance in ACurrent until it closes or is freed.
    template<typename T>
    void RegisterCurrent(QPointer<T> &ACurrent)
    {
        T *self = static_cast<T *>(this);
        ACurrent = self;
        FUnregister = [&ACurrent, self] {
            if (ACurrent == self)
                ACurrent = nullptr;
        };
    }

    // FormShow runs on every show event, FormClose on the first done() only.
    virtual void FormShow() = 0;
    virtual void FormClose() {}

    bool Closed() const { return FClosed; }
    void AutoCancelStart();
    void AutoCancelStop();

    // A press on AWidget restarts the countdown.
    void RestartCountdownOnTouch(QWidget *AWidget);
    // Scrolling AArea in AOrientations restarts the countdown.
    void RestartCountdownOnScroll(QAbstractScrollArea *AArea, Qt::Orientations AOrientations);

    // The main window's geometry, or the primary screen's; empty when neither is known.
    QRect MainWindowArea() const;
    // Covers the main window but its footer with the countdown bar.
    void AlignWithMainWindow();
    // The top strip of a full-window dialog: a bold ACaption at the left and AClose (not
    // connected) at the right. AMiddle, when given, takes the room between them and the
    // caption keeps its own width; else the caption takes it.
    QWidget *NewTopBar(QLabel *&ACaption, QPushButton *&AClose, QWidget *AMiddle = nullptr);

    void showEvent(QShowEvent *AEvent) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void Unregister();

    QPointer<QWidget> FMainWindow;
    bool FClosed = false;
    QSet<const QObject *> FTouchAreas;
    quint64 FLastPressTime = 0;
    QPoint FLastPressPlace;
    std::function<void()> FUnregister;
};
