#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <QVector>

// A read-only table over a list of entries the view owns. The cells' texts are made when a cell
// is painted, so that a long list opens at once; the tooltip repeats the text, so that a cut
// reply or message can be read in full.
template <class Entry>
class EntryTableModel : public QAbstractTableModel {
public:
    using CellText = QString (*)(const Entry&, int column);

    EntryTableModel(QStringList headers, CellText cellText, QObject* parent)
        : QAbstractTableModel(parent), headers_(std::move(headers)), cellText_(cellText)
    {
    }

    // The list must outlive the model or be taken back with setRows(nullptr) before it changes.
    void setRows(const QVector<Entry>* rows)
    {
        beginResetModel();
        rows_ = rows;
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() || !rows_ ? 0 : int(rows_->size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(headers_.size());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
            section < headers_.size())
            return headers_.at(section);
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!rows_ || !index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
            return {};
        return cellText_(rows_->at(index.row()), index.column());
    }

private:
    QStringList headers_;
    CellText cellText_;
    const QVector<Entry>* rows_ = nullptr;
};
