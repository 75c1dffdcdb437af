#pragma once

#include <QAbstractTableModel>
#include <QBitArray>
#include <QVector>

#include "platform/data_grid.h"

class DataSource;

// The rows of a data source as a read-only table of formatted texts, one column per grid
// column. A text is formatted when it is asked for; only the values of composed columns are
// kept, each made once for the row that first needs it.
class DataGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DataGridModel(QObject* parent = nullptr);

    void setDataSource(DataSource* source);
    DataSource* dataSource() const { return source_; }

    void setColumns(const QVector<GridColumn>& columns);
    const QVector<GridColumn>& columns() const { return columns_; }
    GridColumn& column(int index) { return columns_[index]; }
    void setColumnCaption(int index, const QString& caption);
    void setColumnComposer(int index, const QStringList& fields, const CellComposer& compose);

    // The cell's value: the bound field's, or the one composed from its row's fields.
    QVariant cellValue(int row, int column) const;
    // The cell's value written with the column's format.
    QString cellText(int row, int column) const;
    // The same text with "\n\r" and "\r\n" read as one line break each.
    static QString displayText(const QString& text);

    // The source is about to load other rows, and has loaded them.
    void beginReload();
    void endReload();
    void rowChanged(int row);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    // A column's composer, and the values it has made so far, by row.
    struct Composed {
        QStringList names;
        CellComposer compose;
        QVector<int> fields;  // source fields of the names, -1 when the statement lacks one
        QVector<QVariant> values;
        QBitArray made;
    };

    void bindFields();
    void bindComposed(int column);
    void forgetComposed();

    DataSource* source_ = nullptr;
    QVector<GridColumn> columns_;
    QVector<int> fieldOf_;  // source field of each column, -1 when the statement lacks it
    mutable QVector<Composed> composed_;
    mutable QVariantList composing_;  // the values given to a composer, kept for their room
    bool reloading_ = false;
};
