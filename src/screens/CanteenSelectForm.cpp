#include "screens/CanteenSelectForm.h"

#include "core/General.h"
#include "model/InfoClass.h"
#include "texts/Texts.h"
#include "ui/MsgDlgForm.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

QPointer<TfrmCanteenSelect> frmCanteenSelect;

namespace {

constexpr int DialogWidth = 500;
constexpr int DialogHeight = 600;
constexpr int RowHeight = 60;
constexpr int NameWidth = 400;
constexpr int CodeWidth = 65;
int RowDelayMs = 100;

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

TfrmCanteenSelect::TfrmCanteenSelect(QWidget *AMainWindow)
    : QDialog(AMainWindow, Qt::Dialog | Qt::FramelessWindowHint)
    , FMainWindow(FindMainWindow(AMainWindow))
{
    setObjectName(QStringLiteral("frmCanteenSelect"));
    setModal(true);
    BuildLayout();
    frmCanteenSelect = this;
}

TfrmCanteenSelect::~TfrmCanteenSelect()
{
    if (frmCanteenSelect == this)
        frmCanteenSelect = nullptr;
}

int TfrmCanteenSelect::RowClickDelayMs()
{
    return RowDelayMs;
}

void TfrmCanteenSelect::SetRowClickDelayMs(int AMilliseconds)
{
    RowDelayMs = AMilliseconds < 0 ? 100 : AMilliseconds;
}

void TfrmCanteenSelect::BuildLayout()
{
    setFixedSize(DialogWidth, DialogHeight);
    setStyleSheet(
        QStringLiteral("#frmCanteenSelect { background-color: #FFFFFF; border: 2px solid #1E2336; }"
                       "#lvCanteens { border: none; border-top: 1px solid #B9C3D3; }"
                       "#lvCanteens::item { border-bottom: 1px solid #E1E6EE; }"
                       "#lvCanteens::item:selected { background-color: #4698CB; }"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(2, 10, 2, 2);
    root->setSpacing(10);

    lblCaption = new QLabel(Texts::CanteenSelectCaption, this);
    lblCaption->setObjectName(QStringLiteral("lblCaption"));
    QFont captionFont;
    captionFont.setPointSize(20);
    captionFont.setBold(true);
    lblCaption->setFont(captionFont);
    lblCaption->setAlignment(Qt::AlignCenter);
    root->addWidget(lblCaption);

    lvCanteens = new QListWidget(this);
    lvCanteens->setObjectName(QStringLiteral("lvCanteens"));
    lvCanteens->setSelectionMode(QAbstractItemView::SingleSelection);
    lvCanteens->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lvCanteens->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    lvCanteens->setFocusPolicy(Qt::NoFocus);
    lvCanteens->setEditTriggers(QAbstractItemView::NoEditTriggers);
    root->addWidget(lvCanteens, 1);
    connect(lvCanteens, &QListWidget::itemClicked, this, &TfrmCanteenSelect::lvCanteensItemClick);
    lvCanteens->viewport()->installEventFilter(this);
    connect(lvCanteens->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &TfrmCanteenSelect::AutoCancelStart);
}

void TfrmCanteenSelect::FillList()
{
    lvCanteens->clear();
    const int count = Canteens ? Canteens->Count() : 0;
    QFont nameFont;
    nameFont.setPointSize(18);
    for (int i = 0; i < count; ++i) {
        const TCanteenItem *canteen = Canteens->Items(i);
        auto *item = new QListWidgetItem(lvCanteens);
        item->setData(Qt::UserRole, i);
        item->setData(Qt::AccessibleTextRole, canteen->Name());
        item->setSizeHint(QSize(0, RowHeight));
        auto *row = new QWidget;
        row->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(10, 0, 10, 0);
        auto *name = new QLabel(canteen->Name(), row);
        name->setObjectName(QStringLiteral("lblName"));
        name->setFont(nameFont);
        name->setFixedWidth(NameWidth);
        auto *code = new QLabel(canteen->Code(), row);
        code->setObjectName(QStringLiteral("lblCode"));
        code->setFixedWidth(CodeWidth);
        QFont codeFont = code->font();
        codeFont.setPointSize(12);
        code->setFont(codeFont);
        code->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        rowLayout->addWidget(name);
        rowLayout->addStretch(1);
        rowLayout->addWidget(code);
        lvCanteens->setItemWidget(item, row);
    }
    if (FCanteenIndex >= 0 && FCanteenIndex < lvCanteens->count())
        lvCanteens->setCurrentRow(FCanteenIndex);
}

bool TfrmCanteenSelect::SelectCanteen(int &ACanteenIndex)
{
    LogDebug(QStringLiteral("frmCanteenSelect.SelectCanteen (CanteenIndex=%1)").arg(ACanteenIndex));
    FCanteenIndex = ACanteenIndex;
    const int result = exec();
    const bool ok = result == mrOk;
    if (ok)
        ACanteenIndex = FCanteenIndex;
    deleteLater();
    return ok;
}

void TfrmCanteenSelect::lvCanteensItemClick(QListWidgetItem *AItem)
{
    if (FClosed || FRowTouched || !AItem)
        return;
    FRowTouched = true;
    const int index = AItem->data(Qt::UserRole).toInt();
    LogDebug(QStringLiteral("frmCanteenSelect.lvCanteensItemClick (Index=%1)").arg(index));
    lvCanteens->setCurrentItem(AItem);
    // Closed a moment later, so the customer sees the touched row highlighted.
    QTimer::singleShot(RowDelayMs, this, [this, index] {
        if (FClosed)
            return;
        FCanteenIndex = index;
        done(mrOk);
    });
}

bool TfrmCanteenSelect::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (lvCanteens && AWatched == lvCanteens->viewport() &&
        AEvent->type() == QEvent::MouseButtonPress)
        AutoCancelStart();
    return QDialog::eventFilter(AWatched, AEvent);
}

void TfrmCanteenSelect::AutoCancelTimeout()
{
    LogDebug(QStringLiteral("frmCanteenSelect.AutoCancelTimeout"));
    done(mrCancel);
}

void TfrmCanteenSelect::reject()
{
    done(mrCancel);
}

void TfrmCanteenSelect::done(int AResult)
{
    if (!FClosed) {
        FClosed = true;
        FormClose();
    }
    QDialog::done(AResult);
}

void TfrmCanteenSelect::showEvent(QShowEvent *AEvent)
{
    QDialog::showEvent(AEvent);
    FormShow();
}

void TfrmCanteenSelect::FormShow()
{
    CentreOnMainWindow();
    if (FShowOverlayProc && FHideOverlayProc)
        FShowOverlayProc();
    FillList();
    AutoCancelStart();
}

void TfrmCanteenSelect::FormClose()
{
    LogDebug(QStringLiteral("frmCanteenSelect.FormClose"));
    if (FAutoCancelStopProc)
        FAutoCancelStopProc();
    if (FHideOverlayProc)
        FHideOverlayProc();
    if (frmCanteenSelect == this)
        frmCanteenSelect = nullptr;
}

void TfrmCanteenSelect::AutoCancelStart()
{
    if (!FClosed && FAutoCancelStartProc)
        FAutoCancelStartProc();
}

void TfrmCanteenSelect::CentreOnMainWindow()
{
    QRect area;
    if (FMainWindow)
        area = FMainWindow->geometry();
    else if (const QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->geometry();
    if (area.isEmpty())
        return;
    move(area.x() + (area.width() - DialogWidth) / 2,
         area.y() + (area.height() - DialogHeight) / 2);
}
