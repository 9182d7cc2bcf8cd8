#include "screens/MealSelectForm.h"

#include "core/General.h"
#include "model/FoodClasses.h"
#include "model/InfoClass.h"
#include "texts/Texts.h"
#include "ui/DataModule.h"
#include "ui/MsgDlgForm.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <exception>

QPointer<TfrmMealSelect> frmMealSelect;

namespace {

constexpr int TopStripHeight = 70;
constexpr int BlockMargin = 5;
constexpr int DateLabelWidth = 100;
constexpr int DateLabelLeft = 5;
constexpr int ButtonWidth = 140;
constexpr int ButtonHeight = 65;
constexpr int FlowGap = 10;
const char *const TagProperty = "Tag";

QFont BoldFont(int APointSize)
{
    QFont font;
    font.setPointSize(APointSize);
    font.setBold(true);
    return font;
}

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

TfrmMealSelect::TfrmMealSelect(QWidget *AMainWindow)
    : QDialog(AMainWindow, Qt::Dialog | Qt::FramelessWindowHint)
    , FMainWindow(FindMainWindow(AMainWindow))
{
    setObjectName(QStringLiteral("frmMealSelect"));
    setModal(true);
    BuildLayout();
    frmMealSelect = this;
}

TfrmMealSelect::~TfrmMealSelect()
{
    if (frmMealSelect == this)
        frmMealSelect = nullptr;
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

    TopLayout = new QWidget(this);
    TopLayout->setObjectName(QStringLiteral("TopLayout"));
    TopLayout->setAttribute(Qt::WA_StyledBackground);
    TopLayout->setFixedHeight(TopStripHeight);
    auto *top = new QHBoxLayout(TopLayout);
    top->setContentsMargins(10, 5, 5, 5);

    lblCaption = new QLabel(Texts::MealSelectCaption, TopLayout);
    lblCaption->setObjectName(QStringLiteral("lblCaption"));
    lblCaption->setFont(BoldFont(20));
    lblCaption->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    top->addWidget(lblCaption);

    lblCanteen = new QLabel(TopLayout);
    lblCanteen->setObjectName(QStringLiteral("lblCanteen"));
    lblCanteen->setFont(BoldFont(20));
    lblCanteen->setAlignment(Qt::AlignCenter);
    top->addWidget(lblCanteen, 1);

    btnClose = new QPushButton(Texts::BtnClose, TopLayout);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setFixedSize(130, 60);
    btnClose->setFocusPolicy(Qt::NoFocus);
    if (Data) {
        btnClose->setIcon(Data->Icon(TData::imgClose));
        btnClose->setIconSize(Data->ImageSize(TData::imgClose));
    }
    top->addWidget(btnClose);
    connect(btnClose, &QPushButton::clicked, this, &TfrmMealSelect::btnCloseClick);
    root->addWidget(TopLayout);

    ScrollBox = new QScrollArea(this);
    ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    ScrollBox->setFrameShape(QFrame::NoFrame);
    ScrollBox->setWidgetResizable(false);
    ScrollContent = new QWidget;
    ScrollContent->setObjectName(QStringLiteral("ScrollContent"));
    ScrollBox->setWidget(ScrollContent);
    ScrollBox->viewport()->installEventFilter(this);
    ScrollContent->installEventFilter(this);
    // Reading the list is activity: scrolling restarts the inactivity countdown.
    connect(ScrollBox->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &TfrmMealSelect::AutoCancelStart);
    connect(ScrollBox->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            &TfrmMealSelect::AutoCancelStart);
    root->addWidget(ScrollBox, 1);
}

QString TfrmMealSelect::MealButtonText(const QPushButton *AButton)
{
    const QLabel *label = AButton ? AButton->findChild<QLabel *>() : nullptr;
    return label ? label->text() : QString();
}

bool TfrmMealSelect::SelectMeal(int &AMealIndex)
{
    LogDebug(QStringLiteral("frmMealSelect.SelectMeal (MealIndex=%1)").arg(AMealIndex));
    FMealIndex = AMealIndex;
    CreateButtons();
    const int result = exec();
    const bool ok = result == mrOk;
    if (ok)
        AMealIndex = FMealIndex;
    deleteLater();
    return ok;
}

void TfrmMealSelect::CreateButtons()
{
    ScrollContent->setUpdatesEnabled(false);
    for (const TDateBlock &block : std::as_const(FBlocks))
        delete block.Block;
    FBlocks.clear();
    FDateBlocks.clear();
    FMealButtons.clear();
    lblCanteen->setText(Canteens ? Canteens->ActiveName() : QString());
    try {
        QString previousDate;
        const int count = Meals ? Meals->Count() : 0;
        for (int i = 0; i < count; ++i) {
            const TMealItem *meal = Meals->Items(i);
            const QString dateText = meal->DateAsText();
            // Only neighbours are grouped: a date seen again later starts a new block.
            if (FBlocks.isEmpty() || dateText != previousDate) {
                TDateBlock block;
                block.Block = new QWidget(ScrollContent);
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
            button->setProperty(TagProperty, i);
            button->setFixedSize(ButtonWidth, ButtonHeight);
            button->setFocusPolicy(Qt::NoFocus);
            auto *caption = new QLabel(meal->Name(), button);
            caption->setWordWrap(true);
            caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            caption->setAttribute(Qt::WA_TransparentForMouseEvents);
            caption->setGeometry(8, 4, ButtonWidth - 16, ButtonHeight - 8);
            // Three lines fit the button.
            QFont captionFont = caption->font();
            captionFont.setPixelSize(14);
            captionFont.setBold(true);
            caption->setFont(captionFont);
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
    const int width = ScrollBox->viewport()->width();
    const int blockWidth = qMax(0, width - 2 * BlockMargin);
    const int flowLeft = DateLabelLeft + DateLabelWidth + DateLabelLeft;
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
            bottom = button->y() + button->height();
        }
        // Exactly as high as its buttons need.
        y += BlockMargin;
        block.Block->setGeometry(BlockMargin, y, blockWidth, bottom);
        block.DateLabel->setGeometry(DateLabelLeft, 0, DateLabelWidth, bottom);
        y += bottom + BlockMargin;
    }
    ScrollContent->resize(width, y);
}

bool TfrmMealSelect::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (ScrollBox && AWatched == ScrollBox->viewport()) {
        if (AEvent->type() == QEvent::Resize)
            LayoutBlocks();
        else if (AEvent->type() == QEvent::MouseButtonPress)
            AutoCancelStart();
    } else if (AWatched == ScrollContent && AEvent->type() == QEvent::MouseButtonPress) {
        AutoCancelStart();
    }
    return QDialog::eventFilter(AWatched, AEvent);
}

void TfrmMealSelect::MealButtonClick(QPushButton *AButton)
{
    if (FClosed)
        return;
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

void TfrmMealSelect::done(int AResult)
{
    if (!FClosed) {
        FClosed = true;
        FormClose();
    }
    QDialog::done(AResult);
}

void TfrmMealSelect::showEvent(QShowEvent *AEvent)
{
    QDialog::showEvent(AEvent);
    FormShow();
}

void TfrmMealSelect::FormShow()
{
    AlignWithMainWindow();
    LayoutBlocks();
    AutoCancelStart();
}

void TfrmMealSelect::FormClose()
{
    LogDebug(QStringLiteral("frmMealSelect.FormClose"));
    if (FAutoCancelStopProc)
        FAutoCancelStopProc();
    if (frmMealSelect == this)
        frmMealSelect = nullptr;
}

void TfrmMealSelect::AutoCancelStart()
{
    if (!FClosed && FAutoCancelStartProc)
        FAutoCancelStartProc();
}

void TfrmMealSelect::AlignWithMainWindow()
{
    QRect area;
    if (FMainWindow)
        area = FMainWindow->geometry();
    else if (const QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->geometry();
    if (area.isEmpty())
        return;
    // The main window's footer with the countdown bar stays visible below.
    setGeometry(area.x(), area.y(), area.width(), qMax(0, area.height() - 20));
}
