/*
 * Builds a fixed-height strip whose left column, of fixed width, holds a caption and a container
 * for the main dish tile, and whose right column holds a caption and a grid of labels for the
 * other dishes. ShowOrder copies the order's category "A" row into one scratch menu item that the
 * tile displays, creating the tile on first use and only refreshing it afterwards, then rebuilds
 * the label list from the remaining rows. Clear empties both sides but keeps the tile, so the tile
 * and its picture setting last as long as the widget.
 */
#include "ui/OrderDetail.h"

#include "core/ConfigClass.h"
#include "model/FoodClasses.h"
#include "texts/Texts.h"
#include "ui/FoodImageControl.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int StripHeight = 220;
constexpr int MainDishWidth = 350;
// The list starts with five rows of a fifth each; more dishes add rows.
constexpr int FirstRows = 5;

QLabel *NewCaption(QWidget *AParent, const QString &AName, const QString &AText)
{
    auto *label = new QLabel(AText, AParent);
    label->setObjectName(AName);
    QFont font = label->font();
    font.setPixelSize(16);
    font.setBold(true);
    label->setFont(font);
    return label;
}

} // namespace

TOrderDetail::TOrderDetail(QWidget *AParent)
    : QWidget(AParent)
    , FMainDishMenuItem(std::make_unique<TFoodMenuItem>())
{
    setObjectName(QStringLiteral("OrderDetail"));
    setFixedHeight(StripHeight);
    FMainDishMenuItem->SetRemains(-1);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(5, 0, 5, 5);
    row->setSpacing(10);

    auto *left = new QWidget(this);
    left->setFixedWidth(MainDishWidth);
    auto *leftBox = new QVBoxLayout(left);
    leftBox->setContentsMargins(0, 0, 0, 0);
    leftBox->setSpacing(2);
    lblMainDish = NewCaption(left, QStringLiteral("lblMainDish"), Texts::DetailMainDish);
    MainDishLayout = new QWidget(left);
    MainDishLayout->setObjectName(QStringLiteral("MainDishLayout"));
    // The tile places itself into a grid cell of this container.
    auto *tileCell = new QGridLayout(MainDishLayout);
    tileCell->setContentsMargins(0, 0, 0, 0);
    leftBox->addWidget(lblMainDish);
    leftBox->addWidget(MainDishLayout, 1);

    auto *right = new QWidget(this);
    auto *rightBox = new QVBoxLayout(right);
    rightBox->setContentsMargins(0, 0, 0, 0);
    rightBox->setSpacing(2);
    lblFurtherDishes =
        NewCaption(right, QStringLiteral("lblFurtherDishes"), Texts::DetailFurtherDishes);
    SideGridLayout = new QWidget(right);
    SideGridLayout->setObjectName(QStringLiteral("SideGridLayout"));
    FSideGrid = new QGridLayout(SideGridLayout);
    FSideGrid->setContentsMargins(5, 10, 5, 10);
    FSideGrid->setSpacing(0);
    // Each of the first five rows gets stretch 1, so with up to five dishes every label takes a
    // fifth of the grid height and unused rows stay blank below.
    for (int r = 0; r < FirstRows; ++r)
        FSideGrid->setRowStretch(r, 1);
    rightBox->addWidget(lblFurtherDishes);
    rightBox->addWidget(SideGridLayout, 1);

    row->addWidget(left);
    row->addWidget(right, 1);
}

TOrderDetail::~TOrderDetail()
{
    // The tile refers to the scratch dish: it goes first.
    FMainDishImageControl.reset();
}

void TOrderDetail::ClearFurtherDishes()
{
    // Labels leave the grid at once but are deleted later through the event loop; the list is
    // emptied so FurtherDishes returns nothing until the next rebuild.
    for (QLabel *label : std::as_const(FFurtherDishLabels)) {
        FSideGrid->removeWidget(label);
        label->deleteLater();
    }
    FFurtherDishLabels.clear();
    // Rows past the first five that an earlier, longer order stretched go back to 0, so the next
    // order again starts from five equal rows.
    for (int r = FirstRows; r < FSideGrid->rowCount(); ++r)
        FSideGrid->setRowStretch(r, 0);
}

void TOrderDetail::Clear()
{
    // Without this the previous visitor's dish would stay on the screen.
    if (FMainDishImageControl)
        FMainDishImageControl->Clear();
    ClearFurtherDishes();
}

void TOrderDetail::ShowOrder(const TOrderItem *AOrder)
{
    if (!AOrder) {
        Clear();
        return;
    }
    const int main = AOrder->RowIndexByCategory(QLatin1Char('A'));
    const TOrderRowsItem *dish = AOrder->Rows()->Items(main);
    // Without a main dish only the tile is cleared; the scratch item keeps the fields of the dish
    // shown before.
    if (!dish) {
        if (FMainDishImageControl)
            FMainDishImageControl->Clear();
    } else {
        TFoodMenuItem *item = FMainDishMenuItem.get();
        item->SetFoodCategory(dish->FoodCategory());
        item->SetFoodCode(dish->FoodCode());
        item->SetFoodNumber(dish->FoodNumber());
        item->SetFoodName(dish->FoodName());
        item->SetFoodAllergens(dish->FoodAllergens());
        if (FMainDishImageControl) {
            FMainDishImageControl->RefreshInfo(false);
        } else {
            // Pictures are on unless a config exists and disables them, so with no Config they are
            // on; the choice is fixed when the tile is first made.
            const bool pictures = !(Config && Config->FoodPictureDisabled());
            FMainDishImageControl =
                std::make_unique<TFoodImageControl>(item, pictures, MainDishLayout);
        }
        // The image is loaded only when the tile shows one, from the configured picture folder, or
        // from an empty path without a config.
        if (FMainDishImageControl->ImageVisible())
            FMainDishImageControl->LoadImage(Config ? Config->PictureDir() : QString());
    }

    // Rebuilt on every selection, so no dish of an order shown before stays in the list.
    ClearFurtherDishes();
    int row = 0;
    for (int i = 0; i < AOrder->Rows()->Count(); ++i) {
        const TOrderRowsItem *other = AOrder->Rows()->Items(i);
        // The test ignores case, so every row of category "A" or "a" stays out of the list, not
        // only the one the tile shows.
        if (other->FoodCategory().toUpper() == QLatin1Char('A'))
            continue;
        auto *label =
            new QLabel(QStringLiteral("%1 - %2").arg(other->FoodNumber()).arg(other->FoodName()),
                       SideGridLayout);
        label->setObjectName(QStringLiteral("lblFurtherDish%1").arg(row + 1));
        label->setContentsMargins(5, 5, 5, 5);
        QFont font = label->font();
        font.setPixelSize(16);
        label->setFont(font);
        FSideGrid->addWidget(label, row, 0);
        // A sixth or later dish stretches its row as well, so seven dishes give seven equal rows.
        // Example: rows A, B, C give lblFurtherDish1 and lblFurtherDish2 at grid rows 0 and 1.
        if (row >= FirstRows)
            FSideGrid->setRowStretch(row, 1);
        FFurtherDishLabels.append(label);
        ++row;
    }
}

QStringList TOrderDetail::FurtherDishes() const
{
    QStringList texts;
    for (const QLabel *label : FFurtherDishLabels)
        texts.append(label->text());
    return texts;
}
