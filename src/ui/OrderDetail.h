#pragma once

#include <QStringList>
#include <QWidget>

#include <memory>

class QGridLayout;
class QLabel;
class TFoodImageControl;
class TFoodMenuItem;
class TOrderItem;

// The detail strip of an order (customer orders and exchange screens): its main dish, the
// dish of category "A", as a tile, and its further dishes as a list, "number - name", one per
// row from the top. 220 px high; the main dish takes 350 px at the left.
class TOrderDetail : public QWidget
{
    Q_OBJECT
public:
    explicit TOrderDetail(QWidget *AParent = nullptr);
    ~TOrderDetail() override;

    // Shows AOrder; null clears.
    void ShowOrder(const TOrderItem *AOrder);
    // No main dish (the tile, when it exists, is cleared) and no further dishes.
    void Clear();

    // The tile, created on the first order with a main dish; null before.
    TFoodImageControl *MainDishTile() const { return FMainDishImageControl.get(); }
    // The scratch dish the tile shows (Remains -1).
    TFoodMenuItem *MainDishItem() const { return FMainDishMenuItem.get(); }
    // The texts of the further-dishes list, in order.
    QStringList FurtherDishes() const;

    QLabel *lblMainDish = nullptr;
    QLabel *lblFurtherDishes = nullptr;
    QWidget *MainDishLayout = nullptr;
    QWidget *SideGridLayout = nullptr;

private:
    void ClearFurtherDishes();

    std::unique_ptr<TFoodMenuItem> FMainDishMenuItem;
    std::unique_ptr<TFoodImageControl> FMainDishImageControl;
    QGridLayout *FSideGrid = nullptr;
    QList<QLabel *> FFurtherDishLabels;
};
