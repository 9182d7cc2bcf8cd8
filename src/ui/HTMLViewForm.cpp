#include "ui/HTMLViewForm.h"

#include "core/General.h"
#include "texts/Texts.h"
#include "ui/DataModule.h"
#include "ui/MsgDlgForm.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

QPointer<TfrmHTMLView> frmHTMLView;

namespace {

QWidget *FindMainWindow(QWidget *AGiven)
{
    if (AGiven)
        return AGiven->window();
    const QWidgetList topLevels = QApplication::topLevelWidgets();
    for (QWidget *w : topLevels) {
        if (w->objectName() == QLatin1String("frmMain"))
            return w;
    }
    return nullptr;
}

} // namespace

TfrmHTMLView::TfrmHTMLView(QWidget *AMainWindow)
    : QDialog(AMainWindow, Qt::Dialog | Qt::FramelessWindowHint)
    , FMainWindow(FindMainWindow(AMainWindow))
{
    setObjectName(QStringLiteral("frmHTMLView"));
    setModal(true);
    BuildLayout();
    frmHTMLView = this;
}

TfrmHTMLView::~TfrmHTMLView()
{
    if (frmHTMLView == this)
        frmHTMLView = nullptr;
}

void TfrmHTMLView::BuildLayout()
{
    setStyleSheet(
        QStringLiteral("#frmHTMLView { background-color: #FFFFFF; }"
                       "#TopLayout { background-color: #FFFFFF; border-bottom: 1px solid #B9C3D3; }"
                       "#WebBrowser { border: none; }"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    TopLayout = new QWidget(this);
    TopLayout->setObjectName(QStringLiteral("TopLayout"));
    TopLayout->setAttribute(Qt::WA_StyledBackground);
    TopLayout->setFixedHeight(70);
    auto *top = new QHBoxLayout(TopLayout);
    top->setContentsMargins(10, 5, 5, 5);

    lblCaption = new QLabel(TopLayout);
    lblCaption->setObjectName(QStringLiteral("lblCaption"));
    QFont captionFont;
    captionFont.setPointSize(20);
    captionFont.setBold(true);
    lblCaption->setFont(captionFont);
    lblCaption->setWordWrap(false);
    top->addWidget(lblCaption, 1);

    btnClose = new QPushButton(Texts::BtnClose, TopLayout);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setFixedSize(130, 60);
    btnClose->setFocusPolicy(Qt::NoFocus);
    if (Data) {
        btnClose->setIcon(Data->Icon(TData::imgClose));
        btnClose->setIconSize(Data->ImageSize(TData::imgClose));
    }
    connect(btnClose, &QPushButton::clicked, this, &TfrmHTMLView::btnCloseClick);
    top->addWidget(btnClose);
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
    WebBrowser->viewport()->installEventFilter(this);
    connect(WebBrowser->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &TfrmHTMLView::AutoCancelStart);
    connect(WebBrowser->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            &TfrmHTMLView::AutoCancelStart);
    root->addWidget(WebBrowser, 1);
}

void TfrmHTMLView::ShowFile(const QString &AFileName, const QString &ACaption)
{
    LogDebug(QStringLiteral("frmHTMLView.ShowFile (") + AFileName + QStringLiteral(", ") +
             ACaption + QStringLiteral(")"));
    FLoaded = false;
    lblCaption->setText(ACaption);
    setWindowTitle(ACaption);
    const QFileInfo info(AFileName);
    if (!AFileName.isEmpty() && info.isFile()) {
        FURL = QStringLiteral("file://") + AFileName;
        WebBrowser->setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
        // The text browser loads synchronously: loaded or failed, it is done now.
        if (WebBrowser->document()->isEmpty())
            LogDebug(QStringLiteral("!!frmHTMLView.ShowFile: the document shows nothing (") + FURL +
                     QStringLiteral(")"));
        FLoaded = true;
        exec();
    } else {
        LogDebug(QStringLiteral("!!frmHTMLView.ShowFile: file does not exist (") + AFileName +
                 QStringLiteral(")"));
        ShowMsgDlg(Texts::FileNotFound.arg(info.fileName()), mdkInformation, {mbOK}, mbNoDefault);
        done(mrOk);
    }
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
    if (FAutoCancelStopProc)
        FAutoCancelStopProc();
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

void TfrmHTMLView::done(int AResult)
{
    if (!FClosed) {
        FClosed = true;
        FormClose();
    }
    QDialog::done(AResult);
}

void TfrmHTMLView::showEvent(QShowEvent *AEvent)
{
    QDialog::showEvent(AEvent);
    FormShow();
}

void TfrmHTMLView::FormShow()
{
    AlignWithMainWindow();
    AutoCancelStart();
}

void TfrmHTMLView::FormClose()
{
    LogDebug(QStringLiteral("frmHTMLView.FormClose"));
    if (frmHTMLView == this)
        frmHTMLView = nullptr;
}

void TfrmHTMLView::mousePressEvent(QMouseEvent *AEvent)
{
    AutoCancelStart();
    QDialog::mousePressEvent(AEvent);
}

bool TfrmHTMLView::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (WebBrowser && AWatched == WebBrowser->viewport() &&
        AEvent->type() == QEvent::MouseButtonPress)
        AutoCancelStart();
    return QDialog::eventFilter(AWatched, AEvent);
}

void TfrmHTMLView::AutoCancelStart()
{
    if (!FClosed && FAutoCancelStartProc)
        FAutoCancelStartProc();
}

void TfrmHTMLView::AlignWithMainWindow()
{
    QRect area;
    if (FMainWindow)
        area = FMainWindow->geometry();
    else if (const QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->geometry();
    if (area.isEmpty())
        return;
    setGeometry(area.x(), area.y(), area.width(), qMax(0, area.height() - 20));
}
