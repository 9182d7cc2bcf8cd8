#pragma once

#include <QStringList>
#include <QTableView>

#include <functional>

class QAbstractTableModel;

// A touch grid of whole-row selection whose cells are asked for when they are drawn: the
// screen says how many rows there are and answers FGetValue(column, row). Rows are 50 px high,
// with column and row lines and a header; a finger drags it.
class TKioskGrid : public QTableView
{
    Q_OBJECT
public:
    struct TColumn
    {
        QString Name;   // for the screen and tests, e.g. "colDate"
        QString Header; // what the header shows
        int Width = -1; // pixels; -1 leaves the toolkit's default
        bool Visible = true;
    };

    explicit TKioskGrid(QWidget *AParent = nullptr);

    void SetColumns(const QList<TColumn> &AColumns);
    // -1 when no column has that name.
    int ColumnIndex(const QString &AName) const;
    void SetColumnVisible(const QString &AName, bool AVisible);
    bool ColumnVisible(const QString &AName) const;

    // The cell text of column ACol (index into the columns given) of row ARow.
    std::function<QString(int ACol, int ARow)> FGetValue;

    int RowCount() const { return FRowCount; }
    void SetRowCount(int ACount);
    // The selected row, -1 for none. Selecting a row scrolls to it and runs SelChanged.
    int Selected() const;
    void SetSelected(int ARow);
    // Every cell is asked for again.
    void Redraw();
    // The text a cell shows (what FGetValue answers), empty outside the grid.
    QString CellText(const QString &AColumn, int ARow) const;
    // Where row ARow lies in the viewport (for taps), empty when it is not shown.
    QRect RowRect(int ARow) const;

signals:
    // The selected row changed (also to none).
    void SelChanged();
    // A row was touched.
    void Tapped();

private:
    // Emits SelChanged when the selected row differs from the one last told.
    void NotifySelChanged();

    class TModel;
    TModel *FModel = nullptr;
    QList<TColumn> FColumns;
    int FRowCount = 0;
    int FNotifiedRow = -1;
};
