#pragma once

#include "ui/KioskDialog.h"

#include <QPointer>
#include <QString>

class QLabel;
class QPushButton;
class QTextBrowser;
class QUrl;

// Modal viewer of a local HTML document (help, allergen list) over the main window, leaving
// its footer with the countdown bar visible. Created for one use: ShowFile frees it
// afterwards. While it exists it is the current instance in frmHTMLView.
class TfrmHTMLView : public TKioskDialog
{
    Q_OBJECT

public:
    // AMainWindow (may be null: the window named frmMain, else the primary screen) gives
    // the viewer's geometry.
    explicit TfrmHTMLView(QWidget *AMainWindow = nullptr);

    // Shows AFileName modally with ACaption and returns when the viewer closes. A missing
    // file gives the notice "Súbor neexistuje (<name>)." instead. Frees the viewer.
    void ShowFile(const QString &AFileName, const QString &ACaption);
    // The inactivity timeout: closes the viewer.
    void AutoCancelTimeout() override;

    bool Loaded() const { return FLoaded; }
    QString URL() const { return FURL; }

    // Components.
    QWidget *TopLayout = nullptr;
    QLabel *lblCaption = nullptr;
    QPushButton *btnClose = nullptr;
    QTextBrowser *WebBrowser = nullptr;

public slots:
    void reject() override;

protected:
    void FormShow() override;
    void mousePressEvent(QMouseEvent *AEvent) override;

private:
    void BuildLayout();
    void btnCloseClick();
    void WebBrowserAnchorClicked(const QUrl &AUrl);

    bool FLoaded = false;
    QString FURL;
};

// The open document viewer, null while none exists.
extern QPointer<TfrmHTMLView> frmHTMLView;
