/*
 * Presents a data source's rows as a read-only table whose cells are formatted when the view asks
 * for them. A cell's value comes from the column's bound field, or from a composer called with
 * several fields of the row. Field positions are looked up by name whenever the columns, the
 * source or the rows change, so reading a cell only indexes. Composed values are cached per row
 * and dropped when their row changes or the rows reload. beginReload and endReload must be called
 * in pairs around the source's reload, and between them the table reports no rows.
 */
#include "platform/data_grid_model.h"

#include "platform/data_source.h"
#include "platform/formats.h"

DataGridModel::DataGridModel(QObject* parent) : QAbstractTableModel(parent) {}

void DataGridModel::setDataSource(DataSource* source)
{
    beginResetModel();
    source_ = source;
    bindFields();
    endResetModel();
}

void DataGridModel::setColumns(const QVector<GridColumn>& columns)
{
    beginResetModel();
    columns_ = columns;
    composed_.clear();
    bindFields();
    endResetModel();
}

void DataGridModel::setColumnCaption(int index, const QString& caption)
{
    if (index < 0 || index >= columns_.size())
        return;
    columns_[index].captionLines = caption.split(QStringLiteral("\r\n"));
    emit headerDataChanged(Qt::Horizontal, index, index);
}

void DataGridModel::setColumnComposer(int index, const QStringList& fields,
                                      const CellComposer& compose)
{
    if (index < 0 || index >= columns_.size())
        return;
    // Replacing a composer drops every value the old one made; bindComposed fills the empty parts
    // straight after.
    composed_[index] = {fields, compose, {}, {}, {}};
    bindComposed(index);
    if (rowCount() > 0)
        emit dataChanged(this->index(0, index), this->index(rowCount() - 1, index));
}

void DataGridModel::bindFields()
{
    fieldOf_.resize(columns_.size());
    // setColumns has just cleared composed_, so its columns start with no composers; a new data
    // source keeps the existing composers and only binds them again.
    composed_.resize(columns_.size());
    for (int i = 0; i < columns_.size(); ++i) {
        fieldOf_[i] = source_ ? source_->fieldIndex(columns_.at(i).field) : -1;
        bindComposed(i);
    }
}

void DataGridModel::bindComposed(int column)
{
    Composed& composed = composed_[column];
    composed.fields.clear();
    composed.values.clear();
    composed.made.clear();
    // A column without a composer reads its field through fieldOf_, so there is nothing to bind
    // here.
    if (!composed.compose)
        return;
    for (const QString& name : composed.names)
        composed.fields.append(source_ ? source_->fieldIndex(name) : -1);
}

void DataGridModel::forgetComposed()
{
    // A long list's texts are let go on a worker thread, not in the click that replaces them.
    for (Composed& composed : composed_) {
        letGoInBackground(std::move(composed.values));
        composed.values = {};
        composed.made.clear();
    }
}

void DataGridModel::beginReload()
{
    // A second beginReload would nest beginResetModel without a matching end, so the flag turns it
    // into a no-op.
    if (reloading_)
        return;
    reloading_ = true;
    beginResetModel();
    // The rows are going: so are the values made from them.
    forgetComposed();
}

void DataGridModel::endReload()
{
    if (!reloading_)
        return;
    // The new rows may come with other fields or another field order, so every column binds again.
    bindFields();
    // The flag is cleared before endResetModel so that the view's next rowCount call counts the
    // new rows.
    reloading_ = false;
    endResetModel();
}

void DataGridModel::rowChanged(int row)
{
    if (row < 0 || row >= rowCount() || columns_.isEmpty())
        return;
    for (Composed& composed : composed_) {
        // made is sized only once a cell of that column has been asked for, so a row past its end
        // has nothing cached.
        if (row < composed.made.size()) {
            composed.made.clearBit(row);
            composed.values[row] = QVariant();
        }
    }
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

QVariant DataGridModel::cellValue(int row, int column) const
{
    if (!source_ || column < 0 || column >= columns_.size() || row < 0 ||
        row >= source_->rowCount())
        return {};
    Composed& composed = composed_[column];
    if (!composed.compose)
        return source_->value(row, fieldOf_.at(column));

    // Grows as more rows stream in, keeping the values already made. For example, with 200 rows
    // made and 1224 loaded, both arrays grow to 1224 and the new bits start false.
    if (composed.made.size() != source_->rowCount()) {
        composed.values.resize(source_->rowCount());
        composed.made.resize(source_->rowCount());
    }
    if (!composed.made.testBit(row)) {
        // Reused from call to call so that its storage is not allocated again for every cell.
        composing_.clear();
        for (const int field : composed.fields)
            composing_.append(source_->value(row, field));
        composed.values[row] = composed.compose(composing_);
        composed.made.setBit(row);
    }
    return composed.values.at(row);
}

QString DataGridModel::cellText(int row, int column) const
{
    if (column < 0 || column >= columns_.size())
        return {};
    return formats::applyPattern(cellValue(row, column), columns_.at(column).format);
}

QString DataGridModel::displayText(const QString& text)
{
    // Text without CR is returned as it is, because a bare LF is already a line break.
    if (!text.contains(QLatin1Char('\r')))
        return text;
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            shown.append(QLatin1Char('\n'));
            const qsizetype next = i + 1;
            // The next character is skipped only when it is the other break character. So "a\r\nb"
            // gives "a\nb", while "\r\r" gives two breaks.
            if (next < text.size() && text.at(next) != c &&
                (text.at(next) == QLatin1Char('\n') || text.at(next) == QLatin1Char('\r')))
                ++i;
        } else {
            shown.append(c);
        }
    }
    return shown;
}

int DataGridModel::rowCount(const QModelIndex& parent) const
{
    // While a reload is running, the view is told there are no rows, so it reads none of the rows
    // being replaced.
    if (parent.isValid() || !source_ || reloading_)
        return 0;
    return source_->rowCount();
}

int DataGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant DataGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() >= columns_.size())
        return {};
    switch (role) {
        case Qt::DisplayRole:
            return displayText(cellText(index.row(), index.column()));
        case Qt::TextAlignmentRole: {
            Qt::Alignment alignment = columns_.at(index.column()).alignment;
            // A column that sets no vertical alignment is centred vertically.
            if (!(alignment & Qt::AlignVertical_Mask))
                alignment |= Qt::AlignVCenter;
            return static_cast<int>(alignment);
        }
        default:
            return {};
    }
}

QVariant DataGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columns_.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    const GridColumn& column = columns_.at(section);
    switch (role) {
        case Qt::DisplayRole:
            return column.captionLines.join(QLatin1Char('\n'));
        case Qt::TextAlignmentRole: {
            // Captions stand over their cells: the money captions end in a blank for that.
            Qt::Alignment alignment = column.alignment & Qt::AlignHorizontal_Mask;
            return static_cast<int>(alignment | Qt::AlignVCenter);
        }
        default:
            return {};
    }
}

Qt::ItemFlags DataGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // No ItemIsEditable flag is set, so the cells stay read-only.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}
