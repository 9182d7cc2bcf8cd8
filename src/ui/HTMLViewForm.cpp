/*
 * Shows one local HTML file in a text browser below a caption bar with a close button, as a modal
 * dialog. ShowFile loads the file synchronously, runs the dialog with exec and then schedules its
 * own deletion; a missing file shows a notice and closes through done without ever showing the
 * viewer. A link is followed only within the current document or to another file in the same
 * folder. Touches, scrolling, link clicks and presses restart the inactivity countdown, and the
 * close button, Escape and the timeout all end in done.
 */
#include "ui/HTMLViewForm.h"

#include "core/General.h"
#include "texts/Texts.h"
#include "ui/MsgDlgForm.h"

#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

QPointer<TfrmHTMLView> frmHTMLView;

TfrmHTMLView::TfrmHTMLView(QWidget *AMainWindow)
    : TKioskDialog(AMainWindow, QStringLiteral("frmHTMLView"))
{
    BuildLayout();
    RegisterCurrent(frmHTMLView);
}

void TfrmHTMLView::BuildLayout()
{
    // The selectors match object names: this dialog's, the browser's, and "TopLayout" given to the
    // bar by NewTopBar.
    setStyleSheet(
        QStringLiteral("#frmHTMLView { background-color: #FFFFFF; }"
                       "#TopLayout { background-color: #FFFFFF; border-bottom: 1px solid #B9C3D3; }"
                       "#WebBrowser { border: none; }"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    TopLayout = NewTopBar(lblCaption, btnClose);
    connect(btnClose, &QPushButton::clicked, this, &TfrmHTMLView::btnCloseClick);
    root->addWidget(TopLayout);

    WebBrowser = new QTextBrowser(this);
    WebBrowser->setObjectName(QStringLiteral("WebBrowser"));
    // The kiosk follows no link out of the local documents.
    WebBrowser->setOpenLinks(false);
    WebBrowser->setOpenExternalLinks(false);
    WebBrowser->setFocusPolicy(Qt::NoFocus);
    QFont documentFont = WebBrowser->font();
    documentFont.setPointSize(14);
    WebBrowser->setFont(documentFont);
    connect(WebBrowser, &QTextBrowser::anchorClicked, this, &TfrmHTMLView::WebBrowserAnchorClicked);
    // A press on the document area and any scrolling count as activity, so reading does not run
    // into the timeout.
    RestartCountdownOnTouch(WebBrowser->viewport());
    RestartCountdownOnScroll(WebBrowser, Qt::Vertical | Qt::Horizontal);
    root->addWidget(WebBrowser, 1);
}

void TfrmHTMLView::ShowFile(const QString &AFileName, const QString &ACaption)
{
    LogDebug(QStringLiteral("frmHTMLView.ShowFile (") + AFileName + QStringLiteral(", ") +
             ACaption + QStringLiteral(")"));
    // Until loading ends the close button and Escape do nothing, because btnCloseClick checks this
    // flag.
    FLoaded = false;
    lblCaption->setText(ACaption);
    setWindowTitle(ACaption);
    const QFileInfo info(AFileName);
    if (!AFileName.isEmpty() && info.isFile()) {
        // FURL takes the name as it was passed, while the browser gets the absolute path.
        FURL = QStringLiteral("file://") + AFileName;
        WebBrowser->setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
        // The text browser loads synchronously: loaded or failed, it is done now.
        if (WebBrowser->document()->isEmpty())
            LogDebug(QStringLiteral("!!frmHTMLView.ShowFile: the document shows nothing (") + FURL +
                     QStringLiteral(")"));
        FLoaded = true;
        // Blocks until done is called by the close button, Escape or the timeout.
        exec();
    } else {
        LogDebug(QStringLiteral("!!frmHTMLView.ShowFile: file does not exist (") + AFileName +
                 QStringLiteral(")"));
        ShowMsgDlg(Texts::FileNotFound.arg(info.fileName()), mdkInformation, {mbOK}, mbNoDefault);
        // Runs the base close handling (FormClose, Unregister) even though the dialog was never
        // shown.
        done(mrOk);
    }
    // Deleted once control returns to the event loop; callers must not use the viewer after
    // ShowFile.
    deleteLater();
}

void TfrmHTMLView::WebBrowserAnchorClicked(const QUrl &AUrl)
{
    AutoCancelStart();
    const QUrl current = WebBrowser->source();
    const QUrl target = current.resolved(AUrl);
    if (target.isLocalFile() &&
        target.adjusted(QUrl::RemoveFragment) == current.adjusted(QUrl::RemoveFragment)) {
        if (!target.fragment().isEmpty())
            WebBrowser->scrollToAnchor(target.fragment());
        return;
    }
    const QFileInfo targetFile(target.toLocalFile());
    const QString folder = QFileInfo(current.toLocalFile()).absolutePath();
    // Another local document beside this one; the kiosk goes nowhere else.
    if (target.isLocalFile() && targetFile.isFile() && targetFile.absolutePath() == folder) {
        WebBrowser->setSource(target);
        return;
    }
    LogDebug(QStringLiteral("frmHTMLView.AnchorClicked: link ignored (") + AUrl.toString() +
             QStringLiteral(")"));
}

void TfrmHTMLView::btnCloseClick()
{
    if (!FLoaded)
        return;
    LogDebug(QStringLiteral("frmHTMLView.btnCloseClick"));
    // The countdown is stopped before closing so it cannot fire into a closed dialog.
    AutoCancelStop();
    done(mrOk);
}

void TfrmHTMLView::AutoCancelTimeout()
{
    LogDebug(QStringLiteral("frmHTMLView.AutoCancelTimeout"));
    done(mrOk);
}

void TfrmHTMLView::reject()
{
    // Escape is the close button.
    btnCloseClick();
}

void TfrmHTMLView::FormShow()
{
    // Called from the base showEvent once the dialog is visible: it covers the main window above
    // its footer, then starts the countdown.
    AlignWithMainWindow();
    AutoCancelStart();
}

void TfrmHTMLView::mousePressEvent(QMouseEvent *AEvent)
{
    AutoCancelStart();
    QDialog::mousePressEvent(AEvent);
}
