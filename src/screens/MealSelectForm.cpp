/*
 * Builds a modal dialog that shows each entry of Meals as a fixed-size button inside a scroll
 * area. Consecutive entries with the same date text share one block, which has a date label on its
 * left. SelectMeal records the starting index, builds the buttons, runs exec, copies the index
 * back only on mrOk and then schedules the dialog's deletion. Button positions are computed by
 * hand in LayoutBlocks, which runs on show and on every viewport resize, so the flow follows the
 * width. Every exit defined here closes with mrOk.
 */
#include "screens/MealSelectForm.h"

#include "core/General.h"
#include "model/FoodClasses.h"
#include "model/InfoClass.h"
#include "texts/Texts.h"
#include "ui/MsgDlgForm.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <exception>

// Set by the constructor through RegisterCurrent. Being a QPointer, it reads null again once the
// dialog has been deleted.
QPointer<TfrmMealSelect> frmMealSelect;

namespace {

// Pixel geometry of the hand-made flow. Blocks are inset BlockMargin from the sides and from each
// other. The date column starts 5 px in and is 100 px wide. Buttons of 140×65 follow it with 10 px
// gaps.
constexpr int BlockMargin = 5;
constexpr int DateLabelWidth = 100;
constexpr int DateLabelLeft = 5;
constexpr int ButtonWidth = 140;
constexpr int ButtonHeight = 65;
constexpr int FlowGap = 10;
// Dynamic property holding a button's index into Meals; MealButtonClick reads it back as the
// chosen index.
const char *const TagProperty = "Tag";

} // namespace

TfrmMealSelect::TfrmMealSelect(QWidget *AMainWindow)
    : TKioskDialog(AMainWindow, QStringLiteral("frmMealSelect"))
{
    BuildLayout();
    RegisterCurrent(frmMealSelect);
}

void TfrmMealSelect::BuildLayout()
{
    setStyleSheet(
        QStringLiteral("#frmMealSelect { background-color: #F3F5F8; }"
                       "#TopLayout { background-color: #FFFFFF; border-bottom: 1px solid #B9C3D3; }"
                       "QPushButton[meal=\"true\"] { padding: 0px; }"
                       "QPushButton[meal=\"true\"]:checked { background-color: #DCEBF5;"
                       " border: 3px solid #4698CB; }"));

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    lblCanteen = new QLabel;
    lblCanteen->setObjectName(QStringLiteral("lblCanteen"));
    lblCanteen->setAlignment(Qt::AlignCenter);
    TopLayout = NewTopBar(lblCaption, btnClose, lblCanteen);
    lblCaption->setText(Texts::MealSelectCaption);
    lblCanteen->setFont(lblCaption->font());
    connect(btnClose, &QPushButton::clicked, this, &TfrmMealSelect::btnCloseClick);
    root->addWidget(TopLayout);

    ScrollBox = new QScrollArea(this);
    ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    ScrollBox->setFrameShape(QFrame::NoFrame);
    // Not resizable: LayoutBlocks gives ScrollContent its size, and that size sets the scroll
    // range.
    ScrollBox->setWidgetResizable(false);
    ScrollContent = new QWidget;
    ScrollContent->setObjectName(QStringLiteral("ScrollContent"));
    ScrollBox->setWidget(ScrollContent);
    // The viewport's resizes lay the blocks out again.
    ScrollBox->viewport()->installEventFilter(this);
    RestartCountdownOnTouch(ScrollBox->viewport());
    RestartCountdownOnTouch(ScrollContent);
    // Reading the list is activity: scrolling restarts the inactivity countdown.
    RestartCountdownOnScroll(ScrollBox, Qt::Vertical | Qt::Horizontal);
    root->addWidget(ScrollBox, 1);
}

QString TfrmMealSelect::MealButtonText(const QPushButton *AButton)
{
    // The caption QLabel created in CreateButtons is the button's only label child. A null button
    // or a missing label gives an empty string.
    const QLabel *label = AButton ? AButton->findChild<QLabel *>() : nullptr;
    return label ? label->text() : QString();
}

bool TfrmMealSelect::SelectMeal(int &AMealIndex)
{
    LogDebug(QStringLiteral("frmMealSelect.SelectMeal (MealIndex=%1)").arg(AMealIndex));
    // Must be set before CreateButtons, which marks the button at this index as checked.
    FMealIndex = AMealIndex;
    CreateButtons();
    const int result = exec();
    const bool ok = result == mrOk;
    // Every exit is mrOk. The close button and the timeout leave FMealIndex at the starting value,
    // so the caller gets its own index back.
    if (ok)
        AMealIndex = FMealIndex;
    // The dialog frees itself once control returns to the event loop; the caller must not use it
    // after this call.
    deleteLater();
    return ok;
}

void TfrmMealSelect::CreateButtons()
{
    // Updates are off while widgets are deleted and created, so the content paints once at the
    // end.
    ScrollContent->setUpdatesEnabled(false);
    // Deleting a block also deletes its date label and buttons as its children. The pointer lists
    // are emptied next so that none of them dangles.
    for (const TDateBlock &block : std::as_const(FBlocks))
        delete block.Block;
    FBlocks.clear();
    FDateBlocks.clear();
    FMealButtons.clear();
    lblCanteen->setText(Canteens ? Canteens->ActiveName() : QString());
    try {
        QString previousDate;
        // Without Meals nothing is built, and LayoutBlocks shrinks ScrollContent to height 0.
        const int count = Meals ? Meals->Count() : 0;
        for (int i = 0; i < count; ++i) {
            const TMealItem *meal = Meals->Items(i);
            const QString dateText = meal->DateAsText();
            // Only neighbours are grouped: a date seen again later starts a new block.
            if (FBlocks.isEmpty() || dateText != previousDate) {
                TDateBlock block;
                block.Block = new QWidget(ScrollContent);
                // Blocks are named DateBlock0, DateBlock1 and so on, in creation order.
                block.Block->setObjectName(QStringLiteral("DateBlock%1").arg(FBlocks.size()));
                block.DateLabel = new QLabel(
                    dateText + QLatin1Char('\n') + DayNameLong(meal->Date()), block.Block);
                block.DateLabel->setObjectName(QStringLiteral("lblDate"));
                // Pixels: the date must fit the 100 px column.
                QFont dateFont;
                dateFont.setPixelSize(16);
                dateFont.setBold(true);
                block.DateLabel->setFont(dateFont);
                block.DateLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
                block.Block->show();
                FBlocks.append(block);
                FDateBlocks.append(block.Block);
                previousDate = dateText;
            }
            TDateBlock &block = FBlocks.last();
            auto *button = new QPushButton(block.Block);
            button->setObjectName(QStringLiteral("btnMeal%1").arg(i));
            button->setProperty("meal", true);
            // The index into Meals, not a position within the block: the 4th meal overall carries
            // Tag 3 whatever its block.
            button->setProperty(TagProperty, i);
            button->setFixedSize(ButtonWidth, ButtonHeight);
            button->setFocusPolicy(Qt::NoFocus);
            auto *caption = new QLabel(meal->Name(), button);
            caption->setWordWrap(true);
            caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            // Taps pass through the label to the button beneath it.
            caption->setAttribute(Qt::WA_TransparentForMouseEvents);
            // Inset 8 px left and right and 4 px top and bottom, leaving 124×57 px for the wrapped
            // name.
            caption->setGeometry(8, 4, ButtonWidth - 16, ButtonHeight - 8);
            // Three lines fit the button.
            QFont captionFont = caption->font();
            captionFont.setPixelSize(14);
            captionFont.setBold(true);
            caption->setFont(captionFont);
            // Only the starting meal's button is made checkable, so it alone gets the :checked
            // style. An index of -1 or one outside Meals highlights no button.
            if (i == FMealIndex) {
                button->setCheckable(true);
                button->setChecked(true);
            }
            connect(button, &QPushButton::clicked, this,
                    [this, button] { MealButtonClick(button); });
            button->show();
            block.Buttons.append(button);
            FMealButtons.append(button);
        }
    } catch (const std::exception &e) {
        LogDebug(QStringLiteral("!!frmMealSelect.CreateButtons Exception: ") +
                 QString::fromUtf8(e.what()));
    }
    LayoutBlocks();
    ScrollContent->setUpdatesEnabled(true);
}

void TfrmMealSelect::LayoutBlocks()
{
    // Example with an 800 px viewport: blockWidth is 790, flowLeft is 110 and flowWidth is 680.
    // perRow is (680+10)/150 = 4, so buttons sit at x 110, 260, 410 and 560.
    const int width = ScrollBox->viewport()->width();
    const int blockWidth = qMax(0, width - 2 * BlockMargin);
    const int flowLeft = DateLabelLeft + DateLabelWidth + DateLabelLeft;
    // At least one button's width, so a very narrow viewport still gives one button per row.
    const int flowWidth = qMax(ButtonWidth, blockWidth - flowLeft);
    const int perRow = qMax(1, (flowWidth + FlowGap) / (ButtonWidth + FlowGap));
    int y = 0;
    for (const TDateBlock &block : std::as_const(FBlocks)) {
        int bottom = 0;
        for (int i = 0; i < block.Buttons.size(); ++i) {
            const int row = i / perRow;
            const int column = i % perRow;
            QPushButton *button = block.Buttons.at(i);
            button->move(flowLeft + column * (ButtonWidth + FlowGap),
                         row * (ButtonHeight + FlowGap));
            // The last button lies in the last row, so this becomes the block height. Five buttons
            // at four per row give a second row at y 75 and a bottom of 140.
            bottom = button->y() + button->height();
        }
        // Exactly as high as its buttons need.
        y += BlockMargin;
        // BlockMargin is added before and after each block, leaving 10 px between blocks.
        block.Block->setGeometry(BlockMargin, y, blockWidth, bottom);
        block.DateLabel->setGeometry(DateLabelLeft, 0, DateLabelWidth, bottom);
        y += bottom + BlockMargin;
    }
    // With widgetResizable off, this size alone sets how far the area scrolls.
    ScrollContent->resize(width, y);
}

bool TfrmMealSelect::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // Only viewport resizes trigger a new layout; every event is still passed on to
    // TKioskDialog::eventFilter.
    if (ScrollBox && AWatched == ScrollBox->viewport() && AEvent->type() == QEvent::Resize)
        LayoutBlocks();
    return TKioskDialog::eventFilter(AWatched, AEvent);
}

void TfrmMealSelect::MealButtonClick(QPushButton *AButton)
{
    // A click that arrives once Closed() reports true is ignored, so done is not called a second
    // time.
    if (Closed())
        return;
    // The Tag set in CreateButtons, i.e. the meal's index in Meals.
    const int tag = AButton->property(TagProperty).toInt();
    LogDebug(QStringLiteral("frmMealSelect.MealButtonClick (Text=%1, Tag=%2)")
                 .arg(MealButtonText(AButton))
                 .arg(tag));
    FMealIndex = tag;
    done(mrOk);
}

void TfrmMealSelect::btnCloseClick()
{
    LogDebug(QStringLiteral("frmMealSelect.btnCloseClick"));
    // FMealIndex is left untouched, so SelectMeal hands back the index it was given.
    done(mrOk);
}

void TfrmMealSelect::AutoCancelTimeout()
{
    done(mrOk);
}

void TfrmMealSelect::reject()
{
    // Escape behaves as the close button: the caller reloads the period it passed in.
    btnCloseClick();
}

void TfrmMealSelect::FormShow()
{
    // Laid out again after AlignWithMainWindow, which may change the dialog's size and so the
    // viewport width.
    AlignWithMainWindow();
    LayoutBlocks();
    AutoCancelStart();
}

void TfrmMealSelect::FormClose()
{
    // Stops the countdown that FormShow started.
    AutoCancelStop();
}
