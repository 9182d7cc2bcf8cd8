/*
 * The grid holds no cell data itself. A private table model takes its row and column counts from
 * FRowCount and FColumns and asks FGetValue for each cell as the view paints it. A screen sets the
 * columns and FGetValue, calls SetRowCount whenever its list changes, and calls Redraw when only
 * values changed. Every selection change, whether from a tap or from SetSelected, goes through
 * NotifySelChanged, which emits SelChanged only when the selected row differs from the one last
 * reported.
 */
#include "ui/KioskGrid.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QScroller>

// A flat table: only the root (invalid) parent has rows and columns, so the view never sees child
// items.
class TKioskGrid::TModel : public QAbstractTableModel
{
public:
    explicit TModel(TKioskGrid *AGrid)
        : QAbstractTableModel(AGrid)
        , FGrid(AGrid)
    {}

    int rowCount(const QModelIndex &AParent) const override
    {
        return AParent.isValid() ? 0 : FGrid->FRowCount;
    }
    int columnCount(const QModelIndex &AParent) const override
    {
        return AParent.isValid() ? 0 : int(FGrid->FColumns.size());
    }
    QVariant data(const QModelIndex &AIndex, int ARole) const override
    {
        // Only display and accessible text are answered; any other role, such as alignment or
        // colour, gets an empty QVariant.
        if (ARole != Qt::DisplayRole && ARole != Qt::AccessibleTextRole)
            return {};
        // Without FGetValue every cell is blank, so an empty std::function is never called.
        if (!AIndex.isValid() || !FGrid->FGetValue)
            return {};
        return FGrid->FGetValue(AIndex.column(), AIndex.row());
    }
    QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole) const override
    {
        if (AOrientation != Qt::Horizontal || ARole != Qt::DisplayRole || ASection < 0 ||
            ASection >= FGrid->FColumns.size())
            return {};
        return FGrid->FColumns.at(ASection).Header;
    }

    // An empty reset pair makes the view ask again for the counts and the headers; it runs after
    // the grid's own fields have changed.
    void Reset()
    {
        beginResetModel();
        endResetModel();
    }
    void Changed()
    {
        // One dataChanged covers the whole table, for example (0,0) to (2,1) for 3 rows and 2
        // columns; it is skipped when empty because index(-1, …) would be invalid.
        if (rowCount({}) > 0 && columnCount({}) > 0)
            emit dataChanged(index(0, 0), index(rowCount({}) - 1, columnCount({}) - 1));
    }

private:
    TKioskGrid *FGrid;
};

TKioskGrid::TKioskGrid(QWidget *AParent)
    : QTableView(AParent)
{
    // The model is a child of the grid and is freed with it.
    FModel = new TModel(this);
    setModel(FModel);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setWordWrap(false);
    setFocusPolicy(Qt::NoFocus);
    // Per-pixel scrolling lets a finger drag move the rows smoothly instead of jumping a row at a
    // time.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(50);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(true);
    QFont cells = font();
    cells.setPixelSize(14);
    setFont(cells);
    QFont header = cells;
    header.setBold(true);
    horizontalHeader()->setFont(header);
    // The touch gesture lets a finger drag scroll the viewport.
    QScroller::grabGesture(viewport(), QScroller::TouchGesture);
    // A tap makes the row current before it selects it: the change is told once it is selected.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { NotifySelChanged(); });
    // Emitted for a click on any valid cell, in addition to whatever selection change the click
    // causes.
    connect(this, &QAbstractItemView::clicked, this, [this] { emit Tapped(); });
}

void TKioskGrid::SetColumns(const QList<TColumn> &AColumns)
{
    FColumns = AColumns;
    // The reset comes first so the view has the new column count before widths and hidden flags
    // are applied by index.
    FModel->Reset();
    for (int i = 0; i < FColumns.size(); ++i) {
        const TColumn &column = FColumns.at(i);
        if (column.Width > 0)
            setColumnWidth(i, column.Width);
        // The hidden flag is set both ways, so a column hidden under an earlier list shows again
        // when Visible is true.
        setColumnHidden(i, !column.Visible);
    }
}

int TKioskGrid::ColumnIndex(const QString &AName) const
{
    // On duplicate names the first match wins.
    for (int i = 0; i < FColumns.size(); ++i)
        if (FColumns.at(i).Name == AName)
            return i;
    return -1;
}

void TKioskGrid::SetColumnVisible(const QString &AName, bool AVisible)
{
    const int index = ColumnIndex(AName);
    if (index < 0)
        return;
    // Keeps the stored list in step with the view.
    FColumns[index].Visible = AVisible;
    setColumnHidden(index, !AVisible);
}

bool TKioskGrid::ColumnVisible(const QString &AName) const
{
    const int index = ColumnIndex(AName);
    // Reads the view's own hidden state; an unknown name answers false.
    return index >= 0 && !isColumnHidden(index);
}

void TKioskGrid::SetRowCount(int ACount)
{
    // A negative count is clamped to 0 rows.
    FRowCount = qMax(0, ACount);
    FModel->Reset();
    // A reset drops the selection without a word: say it when there was one.
    NotifySelChanged();
}

void TKioskGrid::NotifySelChanged()
{
    const int row = Selected();
    if (row == FNotifiedRow)
        return;
    FNotifiedRow = row;
    emit SelChanged();
}

int TKioskGrid::Selected() const
{
    // A current index alone is not enough: after selectionModel()->clear() the current row may
    // stay while nothing is selected, and that answers -1.
    const QModelIndex current = selectionModel()->currentIndex();
    return current.isValid() && selectionModel()->isRowSelected(current.row(), {}) ? current.row()
                                                                                   : -1;
}

void TKioskGrid::SetSelected(int ARow)
{
    // Any row outside 0..FRowCount-1, -1 included, clears the selection, and notifies only when a
    // row was selected.
    if (ARow < 0 || ARow >= FRowCount) {
        if (Selected() >= 0) {
            selectionModel()->clear();
            NotifySelChanged();
        }
        return;
    }
    if (ARow == Selected())
        return;
    const QModelIndex index = FModel->index(ARow, 0);
    // Selects the whole row and makes it current; the selectionChanged connection then calls
    // NotifySelChanged, so no call is needed here.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                 QItemSelectionModel::Rows);
    scrollTo(index);
}

void TKioskGrid::Redraw()
{
    FModel->Changed();
    // The explicit update repaints the viewport even when Changed emitted nothing because the
    // table is empty.
    viewport()->update();
}

QString TKioskGrid::CellText(const QString &AColumn, int ARow) const
{
    const int column = ColumnIndex(AColumn);
    if (column < 0 || ARow < 0 || ARow >= FRowCount || !FGetValue)
        return {};
    return FGetValue(column, ARow);
}

QRect TKioskGrid::RowRect(int ARow) const
{
    if (ARow < 0 || ARow >= FRowCount)
        return {};
    // The rectangle is the union of the first and the last column's cells, in viewport
    // coordinates.
    return visualRect(FModel->index(ARow, 0))
        .united(visualRect(FModel->index(ARow, int(FColumns.size()) - 1)));
}
