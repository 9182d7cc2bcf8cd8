/*
 * Lists the canteens held in Canteens in a fixed 500 by 600 dialog, one row per canteen with its
 * name and code, and returns the one the customer taps. SelectCanteen seeds FCanteenIndex, runs
 * exec and copies the index back only on mrOk. FormShow centres the dialog, fills the list,
 * preselects that index and starts the auto-cancel countdown. A tap highlights its row and closes
 * with mrOk after RowDelayMs. A timeout or reject closes with mrCancel.
 */
#include "screens/CanteenSelectForm.h"

#include "core/General.h"
#include "model/InfoClass.h"
#include "texts/Texts.h"
#include "ui/MsgDlgForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QTimer>
#include <QVBoxLayout>

QPointer<TfrmCanteenSelect> frmCanteenSelect;

namespace {

constexpr int DialogWidth = 500;
constexpr int DialogHeight = 600;
constexpr int RowHeight = 60;
constexpr int NameWidth = 400;
constexpr int CodeWidth = 65;
// Not const: one value shared by every instance, changed only through SetRowClickDelayMs.
int RowDelayMs = 100;

} // namespace

TfrmCanteenSelect::TfrmCanteenSelect(QWidget *AMainWindow)
    : TKioskDialog(AMainWindow, QStringLiteral("frmCanteenSelect"))
{
    BuildLayout();
    RegisterCurrent(frmCanteenSelect);
}

int TfrmCanteenSelect::RowClickDelayMs()
{
    return RowDelayMs;
}

void TfrmCanteenSelect::SetRowClickDelayMs(int AMilliseconds)
{
    // A negative value falls back to 100 ms, while 0 is kept, so -5 gives 100 and 0 closes on the
    // next pass of the event loop.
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
    RestartCountdownOnTouch(lvCanteens->viewport());
    RestartCountdownOnScroll(lvCanteens, Qt::Vertical);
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
        // The row keeps the canteen's position in Canteens, and the click handler reads this back.
        item->setData(Qt::UserRole, i);
        item->setData(Qt::AccessibleTextRole, canteen->Name());
        item->setSizeHint(QSize(0, RowHeight));
        auto *row = new QWidget;
        // The row widget lets mouse events through, so the press reaches the list and itemClicked
        // fires.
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
    // An index out of range, such as -1 or one past the count, leaves no row current.
    if (FCanteenIndex >= 0 && FCanteenIndex < lvCanteens->count())
        lvCanteens->setCurrentRow(FCanteenIndex);
}

bool TfrmCanteenSelect::SelectCanteen(int &ACanteenIndex)
{
    LogDebug(QStringLiteral("frmCanteenSelect.SelectCanteen (CanteenIndex=%1)").arg(ACanteenIndex));
    // Seeded before exec because FillList, run from FormShow, preselects this row.
    FCanteenIndex = ACanteenIndex;
    const int result = exec();
    const bool ok = result == mrOk;
    if (ok)
        ACanteenIndex = FCanteenIndex;
    // Each dialog serves one selection and is freed whatever the result; on cancel ACanteenIndex
    // keeps its value.
    deleteLater();
    return ok;
}

void TfrmCanteenSelect::lvCanteensItemClick(QListWidgetItem *AItem)
{
    // Only the first tap counts: taps during the delay are ignored, so the dialog closes once,
    // with the first row touched.
    if (Closed() || FRowTouched || !AItem)
        return;
    FRowTouched = true;
    const int index = AItem->data(Qt::UserRole).toInt();
    LogDebug(QStringLiteral("frmCanteenSelect.lvCanteensItemClick (Index=%1)").arg(index));
    lvCanteens->setCurrentItem(AItem);
    // Closed a moment later, so the customer sees the touched row highlighted.
    QTimer::singleShot(RowDelayMs, this, [this, index] {
        // A timeout or reject may close the dialog during the delay; the tapped index is then
        // dropped and FCanteenIndex stays as it was.
        if (Closed())
            return;
        FCanteenIndex = index;
        done(mrOk);
    });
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

void TfrmCanteenSelect::FormShow()
{
    CentreOnMainWindow();
    // The overlay is shown only when both callbacks are set, so FormClose always has a way to hide
    // what was shown.
    if (FShowOverlayProc && FHideOverlayProc)
        FShowOverlayProc();
    FillList();
    AutoCancelStart();
}

void TfrmCanteenSelect::FormClose()
{
    AutoCancelStop();
    if (FHideOverlayProc)
        FHideOverlayProc();
}

void TfrmCanteenSelect::CentreOnMainWindow()
{
    const QRect area = MainWindowArea();
    if (area.isEmpty())
        return;
    // With a 1024 by 768 area at 0,0 the dialog moves to 262,84. With an empty area the position
    // is left unchanged.
    move(area.x() + (area.width() - DialogWidth) / 2,
         area.y() + (area.height() - DialogHeight) / 2);
}
