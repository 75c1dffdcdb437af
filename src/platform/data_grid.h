#pragma once

#include <QFont>
#include <QString>
#include <QVector>
#include <QWidget>
#include <functional>

class DataSource;
class QLabel;
class QTableView;
class DataGridModel;
class QAction;

// Makes the value of a cell from several fields of its row, given in the order the column
// names them.
using CellComposer = std::function<QVariant(const QVariantList& values)>;

struct GridColumn {
    QStringList captionLines;  // joined by CR LF into the header text
    QString field;             // bound field name of the data source
    QString format;            // a pattern of formats::applyPattern, or empty
    Qt::Alignment alignment = Qt::AlignLeft;
    bool wrap = false;
    bool button = false;  // cell button in the current cell
    bool resizable = false;
    double widthTwips = 1500;
};

// A data-bound grid: caption bar, headers of several lines, formatted read-only cells, and a
// drop-down button drawn in the current cell of marked columns.
class DataGrid : public QWidget {
    Q_OBJECT
public:
    explicit DataGrid(QWidget* parent = nullptr);
    ~DataGrid() override;

    void setDataSource(DataSource* source);
    DataSource* dataSource() const { return source_; }

    void setColumns(const QVector<GridColumn>& columns);
    int columnCount() const;
    const GridColumn& column(int index) const;
    void setColumnCaption(int index, const QString& caption);  // lines joined by CR LF
    QString columnCaption(int index) const;
    // From now on the column shows what `compose` makes of the named fields of its row (null
    // for a field the statement lacks) in place of its bound field. A cell's value is made
    // when it is first asked for and kept until its row changes or the rows are reloaded.
    // New columns have no composer.
    void setColumnComposer(int index, const QStringList& fields, const CellComposer& compose);
    void setColumnWidth(int index, double widthTwips);
    double columnWidth(int index) const;  // twips, as last set or dragged

    void setCaption(const QString& text);
    QString caption() const;
    // Keeps the caption text clear of a control laid over the left end of the caption bar.
    void setCaptionInset(double twips);

    void setHeaderFont(const QFont& font);
    void setCellFont(const QFont& font);
    void setHeaderLines(int lines);
    void setRowHeight(double twips);
    double rowHeight() const { return rowHeightTwips_; }
    void setCellBackground(const QColor& colour);

    int currentColumn() const;
    void setCurrentColumn(int index);
    // Displayed (formatted) text of a cell; of the current row when row is left out.
    QString cellText(int column) const;
    QString cellText(int row, int column) const;
    // The value a cell shows before its column's format: the bound field's, or the composed one.
    QVariant cellValue(int column) const;
    QVariant cellValue(int row, int column) const;

    QTableView* view() const { return view_; }

    // Offers the actions on the right mouse button over the rows, after the groups given
    // before and set apart from them; the row under the mouse becomes current first, and only
    // the actions enabled at that moment are shown. They are the grid's actions too.
    void addContextActions(const QList<QAction*>& group);
    // An action's property: a disabled action that carries it true is shown on the menu,
    // greyed, rather than left off (a command the sign-in may not run).
    static constexpr const char* GreyedOnMenu = "greyedOnMenu";
    QLabel* captionBar() const { return captionBar_; }
    // The place of the cell button of a column in the current row, in view viewport pixels.
    QRect buttonRect(int column) const;

signals:
    // The cell button of a column was pressed, with the mouse or with F4 / Alt+Down.
    void buttonClicked(int column);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showContextMenu(const QPoint& at);
    QList<QList<QAction*>> contextGroups_;
    DataSource* source_ = nullptr;
    DataGridModel* model_ = nullptr;
    QTableView* view_ = nullptr;
    QLabel* captionBar_ = nullptr;
    double rowHeightTwips_ = 300;
    int headerLines_ = 1;
};
