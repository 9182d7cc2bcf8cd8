#pragma once

#include "ui/KioskDialog.h"

#include <QPointer>

class QLabel;
class QListWidget;
class QListWidgetItem;

// Modal dialog listing Canteens (name and code), 500 x 600 centred on the main window.
// Created by its caller for one use: SelectCanteen frees it afterwards. While it exists it is
// the current instance in frmCanteenSelect.
class TfrmCanteenSelect : public TKioskDialog
{
    Q_OBJECT

public:
    // AMainWindow (may be null: the window named frmMain, else the primary screen) is the
    // window the dialog is centred on.
    explicit TfrmCanteenSelect(QWidget *AMainWindow = nullptr);

    // Shows the dialog modally with ACanteenIndex selected. True when a canteen was touched,
    // ACanteenIndex then holding its index; false when the dialog timed out. Frees the
    // dialog.
    bool SelectCanteen(int &ACanteenIndex);
    // The inactivity timeout: closes with Cancel.
    void AutoCancelTimeout() override;

    int CanteenIndex() const { return FCanteenIndex; }
    // Pause between the touch of a row and closing, so the highlight is seen (100 ms).
    static int RowClickDelayMs();
    static void SetRowClickDelayMs(int AMilliseconds);

    TEventProc FShowOverlayProc;
    TEventProc FHideOverlayProc;

    // Components.
    QLabel *lblCaption = nullptr;
    QListWidget *lvCanteens = nullptr;

public slots:
    void reject() override;

protected:
    void FormShow() override;
    void FormClose() override;

private:
    void BuildLayout();
    void FillList();
    void lvCanteensItemClick(QListWidgetItem *AItem);
    void CentreOnMainWindow();

    int FCanteenIndex = -1;
    bool FRowTouched = false;
};

// The open canteen selection dialog, null while none exists.
extern QPointer<TfrmCanteenSelect> frmCanteenSelect;
