/*
 * Builds a read-only table widget over a DataSource. DataGrid owns a caption label, a GridView and
 * a DataGridModel, and keeps the view's current row and the source's current row in step in both
 * directions. Column widths are kept in twips in the model's GridColumn entries and shown in
 * pixels, never narrower than the heading. A column marked with a button gets a drop-down strip in
 * the current cell only, drawn by GridDelegate. Clicks on that strip, and F4 or Alt+Down, are
 * caught in eventFilter and reported through buttonClicked.
 */
#include "platform/data_grid.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include "platform/data_grid_model.h"
#include "platform/data_source.h"
#include "platform/twips.h"

namespace {

// The table view of a grid, with the little state that belongs to the view rather than to
// the data: the column that stays current across reloads and a cell button held down.
class GridView : public QTableView {
public:
    using QTableView::QTableView;

    // keptColumn is the column used when the current cell is set again after a reload or a move of
    // the source's row. pressedButton is the column whose button is held down, or -1.
    int keptColumn = 0;
    int pressedButton = -1;

    // Typing into a read-only grid changes nothing, not even the current row.
    void keyboardSearch(const QString&) override {}
};

// The cell button's place in a cell: a strip at the right, as tall as the cell, so that it is
// an easy target in the tall rows of the record list too.
QRect buttonGeometry(const QRect& cell, const QWidget* widget)
{
    // The strip is the scroll bar's width but at least 16 pixels, and never wider than the cell.
    // For example, a 12-pixel cell with a 17-pixel extent gets a 12-pixel strip that covers it
    // entirely.
    const int extent = widget->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, widget);
    const int width = qMin(qMax(extent, 16), cell.width());
    // cell.right() is the last pixel inside the cell, hence the +1 so that the strip ends on it.
    return QRect(cell.right() - width + 1, cell.top(), width, cell.height());
}

class GridDelegate : public QStyledItemDelegate {
public:
    GridDelegate(DataGridModel* model, GridView* view)
        : QStyledItemDelegate(view), model_(model), view_(view)
    {
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Wrapping follows the column's wrap flag. An index beyond the known columns never wraps.
        if (index.column() < model_->columns().size() && model_->columns()[index.column()].wrap)
            option->features |= QStyleOptionViewItem::WrapText;
        else
            option->features &= ~QStyleOptionViewItem::WrapText;
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        // Only the current cell of a button column gets a button; every other cell is painted as
        // usual.
        if (index != view_->currentIndex() || index.column() >= model_->columns().size() ||
            !model_->columns()[index.column()].button) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }

        // The text keeps clear of the button, so that a right-aligned amount stays readable.
        QStyleOptionButton button;
        button.rect = buttonGeometry(option.rect, view_);
        QStyleOptionViewItem text(option);
        text.rect.setRight(button.rect.left() - 1);
        QStyledItemDelegate::paint(painter, text, index);

        QStyle* style = view_->style();
        button.palette = option.palette;
        button.state = QStyle::State_Enabled;
        // Drawn sunken while eventFilter records this column's button as pressed.
        button.state |=
            view_->pressedButton == index.column() ? QStyle::State_Sunken : QStyle::State_Raised;
        style->drawControl(QStyle::CE_PushButtonBevel, &button, painter, view_);

        QStyleOption arrow;
        // The arrow sits inside the strip with a margin of a quarter of its width, at least 2
        // pixels. A 16-pixel strip keeps an 8-pixel-wide box for the arrow.
        const int inset = qMax(2, button.rect.width() / 4);
        arrow.rect = button.rect.adjusted(inset, inset, -inset, -inset);
        arrow.palette = option.palette;
        arrow.state = QStyle::State_Enabled;
        style->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, painter, view_);
    }

private:
    DataGridModel* model_;
    GridView* view_;
};

GridView* gridView(QTableView* view)
{
    // The cast relies on view_ being the GridView made in the DataGrid constructor.
    return static_cast<GridView*>(view);
}

// The column headings, which can say how wide a heading needs its section to be.
class GridHeader : public QHeaderView {
public:
    using QHeaderView::QHeaderView;

    // The width the heading's widest line takes in the heading font, with the style's margins.
    int headingWidth(int section) const { return sectionSizeFromContents(section).width(); }
};

// A column is shown at least as wide as its heading: on a small screen or at a large scale
// factor the widths of the layout would cut the captions off, and a grid that scrolls sideways
// is better than a heading nobody can read. The width as set stays the column's width, and is
// shown again as soon as it holds the heading.
int shownWidth(const QTableView* view, const GridColumn& column, int section)
{
    // The cast relies on the constructor installing a GridHeader. A column whose twips come to
    // fewer pixels than its heading needs is shown at the heading's width.
    const auto* header = static_cast<const GridHeader*>(view->horizontalHeader());
    return qMax(twips::toPixels(column.widthTwips), header->headingWidth(section));
}

}  // namespace

DataGrid::DataGrid(QWidget* parent) : QWidget(parent)
{
    captionBar_ = new QLabel(this);
    captionBar_->setObjectName(QStringLiteral("captionBar"));
    captionBar_->setAlignment(Qt::AlignCenter);
    captionBar_->setFrameShape(QFrame::Panel);
    captionBar_->setFrameShadow(QFrame::Raised);
    // Plain text, so that a caption is shown exactly as given.
    captionBar_->setTextFormat(Qt::PlainText);
    // One grid may lie over another: neither lets the other's caption show through.
    captionBar_->setAutoFillBackground(true);
    setAutoFillBackground(true);
    captionBar_->hide();

    auto* view = new GridView(this);
    view_ = view;
    model_ = new DataGridModel(this);
    // The header is replaced before the model is set, so the GridHeader cast in shownWidth holds
    // from the first layout on.
    view_->setHorizontalHeader(new GridHeader(Qt::Horizontal, view_));
    view_->setModel(model_);
    view_->setItemDelegate(new GridDelegate(model_, view));
    // No editing and single whole-row selection: the grid picks rows and shows them, nothing more.
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Tab moves focus out of the grid instead of from cell to cell.
    view_->setTabKeyNavigation(false);
    view_->setCornerButtonEnabled(false);

    QHeaderView* rows = view_->verticalHeader();
    rows->hide();
    // Every row has the one fixed height taken from rowHeightTwips_. The one-pixel minimum lets
    // very small heights take effect.
    rows->setMinimumSectionSize(1);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(twips::toPixels(rowHeightTwips_));

    QHeaderView* header = view_->horizontalHeader();
    header->setSectionsMovable(false);
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(1);
    // Captions of several lines must not be cut down to one elided line.
    header->setTextElideMode(Qt::ElideNone);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(captionBar_);
    layout->addWidget(view_, 1);
    // Focus given to the DataGrid goes to the table view.
    setFocusProxy(view_);
    // The header starts sized for one line until setHeaderLines asks for more.
    setHeaderLines(1);

    // The view delivers the key presses for F4 and Alt+Down; the viewport delivers the mouse
    // events for the cell button.
    view_->installEventFilter(this);
    view_->viewport()->installEventFilter(this);

    // A cell chosen in the view makes its row current in the source. Only a real change is passed
    // on, so the round trip through currentRowChanged and followSource stops there.
    connect(view_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (!current.isValid())
                    return;
                gridView(view_)->keptColumn = current.column();
                if (source_ && source_->currentRow() != current.row())
                    source_->setCurrentRow(current.row());
            });
    connect(header, &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (section < 0 || section >= model_->columnCount())
            return;
        // A size we set ourselves keeps its exact twips; one the user dragged is taken over,
        // down to the heading's width.
        GridColumn& column = model_->column(section);
        const auto* header = static_cast<const GridHeader*>(view_->horizontalHeader());
        // A drag below the heading's width is pushed back out to the shown width, which raises
        // sectionResized again. That second call finds the size equal to shownWidth and leaves the
        // twips alone.
        if (size < header->headingWidth(section)) {
            view_->horizontalHeader()->resizeSection(section, shownWidth(view_, column, section));
            return;
        }
        // When the size is what the stored twips already show, the twips are kept exact rather
        // than rounded through pixels. Otherwise the dragged size becomes the stored width.
        if (shownWidth(view_, column, section) != size)
            column.widthTwips = twips::fromPixels(size);
    });
}

DataGrid::~DataGrid() = default;

namespace {

void applyColumnLayout(QTableView* view, const QVector<GridColumn>& columns)
{
    QHeaderView* header = view->horizontalHeader();
    // Only columns that exist both in the list and in the header are laid out.
    for (int i = 0; i < columns.size() && i < header->count(); ++i) {
        header->setSectionResizeMode(
            i, columns[i].resizable ? QHeaderView::Interactive : QHeaderView::Fixed);
        header->resizeSection(i, shownWidth(view, columns[i], i));
    }
}

// Puts the view's current cell on the source's current row, in the column that was current.
void followSource(QTableView* view, DataGridModel* model, const DataSource* source)
{
    // With no source, a row outside the model or no columns, the selection is cleared.
    const int row = source ? source->currentRow() : -1;
    const int columns = model->columnCount();
    QItemSelectionModel* selection = view->selectionModel();
    if (row < 0 || row >= model->rowCount() || columns == 0) {
        selection->clear();
        return;
    }
    // The kept column is bounded to the columns that exist. For example, a kept column 4 becomes 2
    // once only three columns remain.
    const int column = qBound(0, gridView(view)->keptColumn, columns - 1);
    const QModelIndex index = model->index(row, column);
    // Setting the same index again is skipped, so no needless currentChanged is raised.
    if (selection->currentIndex() != index)
        selection->setCurrentIndex(index,
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

}  // namespace

void DataGrid::setDataSource(DataSource* source)
{
    // Connections to the previous source are dropped, so its signals no longer reach this grid.
    if (source_)
        disconnect(source_, nullptr, this, nullptr);
    source_ = source;
    model_->setDataSource(source);
    if (source) {
        // The rows a key or a search wants may still be coming; a long wait shows.
        source->setBusyNotice([](bool busy) {
            if (busy)
                QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            else
                QGuiApplication::restoreOverrideCursor();
        });
        // The model hears of a reload before and after it. Afterwards the column layout is applied
        // again and the current cell follows the source's row.
        connect(source, &DataSource::aboutToReload, this, [this] { model_->beginReload(); });
        connect(source, &DataSource::reloaded, this, [this] {
            model_->endReload();
            applyColumnLayout(view_, model_->columns());
            followSource(view_, model_, source_);
        });
        connect(source, &DataSource::rowChanged, this,
                [this](int row) { model_->rowChanged(row); });
        connect(source, &DataSource::currentRowChanged, this,
                [this] { followSource(view_, model_, source_); });
        // A deleted source is forgotten by both the grid and the model, so neither keeps a pointer
        // to it.
        connect(source, &QObject::destroyed, this, [this] {
            source_ = nullptr;
            model_->setDataSource(nullptr);
        });
    }
    // Also runs with a null source, which clears the selection.
    applyColumnLayout(view_, model_->columns());
    followSource(view_, model_, source_);
}

void DataGrid::setColumns(const QVector<GridColumn>& columns)
{
    model_->setColumns(columns);
    // The header may have reported sizes of its own while it made the new sections.
    for (int i = 0; i < columns.size(); ++i)
        model_->column(i).widthTwips = columns[i].widthTwips;
    // Applied with the restored twips, so the header shows the widths as given.
    applyColumnLayout(view_, model_->columns());
    followSource(view_, model_, source_);
}

int DataGrid::columnCount() const
{
    return model_->columnCount();
}

const GridColumn& DataGrid::column(int index) const
{
    // An index out of range gets a shared default-constructed GridColumn instead of an invalid
    // reference.
    static const GridColumn none;
    if (index < 0 || index >= model_->columnCount())
        return none;
    return model_->columns()[index];
}

void DataGrid::setColumnCaption(int index, const QString& caption)
{
    model_->setColumnCaption(index, caption);
    // A new caption may need a wider section, so the width is worked out again.
    if (index >= 0 && index < model_->columnCount())
        view_->horizontalHeader()->resizeSection(index,
                                                 shownWidth(view_, model_->column(index), index));
}

void DataGrid::setColumnComposer(int index, const QStringList& fields, const CellComposer& compose)
{
    model_->setColumnComposer(index, fields, compose);
}

QString DataGrid::columnCaption(int index) const
{
    // Caption lines are joined with CR LF.
    return column(index).captionLines.join(QStringLiteral("\r\n"));
}

void DataGrid::setColumnWidth(int index, double widthTwips)
{
    // Indexes out of range and negative widths are ignored.
    if (index < 0 || index >= model_->columnCount() || widthTwips < 0)
        return;
    model_->column(index).widthTwips = widthTwips;
    view_->horizontalHeader()->resizeSection(index,
                                             shownWidth(view_, model_->column(index), index));
}

double DataGrid::columnWidth(int index) const
{
    return column(index).widthTwips;
}

void DataGrid::setCaption(const QString& text)
{
    captionBar_->setText(text);
    // An empty caption hides the bar, and the layout gives its space to the table.
    captionBar_->setVisible(!text.isEmpty());
}

void DataGrid::setCaptionInset(double tw)
{
    QMargins margins = captionBar_->contentsMargins();
    // The inset is given in twips; zero or less means no inset.
    margins.setLeft(tw > 0 ? twips::toPixels(tw) : 0);
    captionBar_->setContentsMargins(margins);
}

QString DataGrid::caption() const
{
    return captionBar_->text();
}

namespace {

void fitHeaderHeight(QTableView* view, int lines)
{
    QHeaderView* header = view->horizontalHeader();
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    // The height is lines times line spacing plus the margin above and below. For example, 2 lines
    // at 15 px with a 4 px margin give 38 px.
    header->setFixedHeight(lines * header->fontMetrics().lineSpacing() + 2 * margin);
}

}  // namespace

void DataGrid::setHeaderFont(const QFont& font)
{
    view_->horizontalHeader()->setFont(font);
    captionBar_->setFont(font);
    // A new header font changes both the header's height and the heading widths, so both are
    // fitted again.
    fitHeaderHeight(view_, headerLines_);
    applyColumnLayout(view_, model_->columns());
}

void DataGrid::setCellFont(const QFont& font)
{
    view_->setFont(font);
}

void DataGrid::setHeaderLines(int lines)
{
    // At least one line, so a count of zero or less still leaves room for a heading.
    headerLines_ = qMax(1, lines);
    fitHeaderHeight(view_, headerLines_);
}

void DataGrid::setRowHeight(double twips)
{
    // Negative heights are ignored. The height reaches every row through the default section size.
    if (twips < 0)
        return;
    rowHeightTwips_ = twips;
    view_->verticalHeader()->setDefaultSectionSize(twips::toPixels(twips));
}

void DataGrid::setCellBackground(const QColor& colour)
{
    QPalette palette = view_->palette();
    palette.setColor(QPalette::Base, colour);
    // Both base colours are set, so alternate rows, when shown, keep the same colour.
    palette.setColor(QPalette::AlternateBase, colour);
    view_->setPalette(palette);
}

int DataGrid::currentColumn() const
{
    const QModelIndex current = view_->currentIndex();
    // With no current cell, this reports the column that will be used next.
    return current.isValid() ? current.column() : gridView(view_)->keptColumn;
}

void DataGrid::setCurrentColumn(int index)
{
    if (index < 0 || index >= model_->columnCount())
        return;
    gridView(view_)->keptColumn = index;
    // With a current cell, the cell moves along its row. Without one, followSource places it on
    // the source's row in the new column.
    const QModelIndex current = view_->currentIndex();
    if (current.isValid())
        view_->selectionModel()->setCurrentIndex(
            model_->index(current.row(), index),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    else
        followSource(view_, model_, source_);
}

QString DataGrid::cellText(int column) const
{
    // These two overloads read the source's current row, or pass -1 to the model when there is no
    // source.
    return model_->cellText(source_ ? source_->currentRow() : -1, column);
}

QString DataGrid::cellText(int row, int column) const
{
    return model_->cellText(row, column);
}

QVariant DataGrid::cellValue(int column) const
{
    return model_->cellValue(source_ ? source_->currentRow() : -1, column);
}

QVariant DataGrid::cellValue(int row, int column) const
{
    return model_->cellValue(row, column);
}

QRect DataGrid::buttonRect(int column) const
{
    // An empty rectangle means no button: the column has none, there is no current cell, or the
    // cell is not visible.
    if (!this->column(column).button)
        return {};
    const QModelIndex current = view_->currentIndex();
    if (!current.isValid())
        return {};
    const QRect cell = view_->visualRect(model_->index(current.row(), column));
    if (cell.isEmpty())
        return {};
    return buttonGeometry(cell, view_);
}

bool DataGrid::eventFilter(QObject* watched, QEvent* event)
{
    GridView* view = gridView(view_);
    if (watched == view_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // F4 alone or Alt+Down opens the current cell's button, as for a drop-down list. Every
        // other key goes on to the view.
        const bool opens = (key->key() == Qt::Key_F4 && key->modifiers() == Qt::NoModifier) ||
                           (key->key() == Qt::Key_Down && key->modifiers() == Qt::AltModifier);
        const QModelIndex current = view_->currentIndex();
        if (opens && current.isValid() && column(current.column()).button) {
            emit buttonClicked(current.column());
            return true;
        }
        return false;
    }
    if (watched != view_->viewport())
        return false;

    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton)
                return false;
            const QPoint at = mouse->position().toPoint();
            const QModelIndex index = view_->indexAt(at);
            // Only the current cell has a button: a first click on another cell just moves there.
            if (!index.isValid() || index != view_->currentIndex() ||
                !buttonRect(index.column()).contains(at))
                return false;
            // The press is taken so that the view doesn't act on it, and the button is repainted
            // sunken until the release.
            view->pressedButton = index.column();
            view_->viewport()->update(buttonRect(index.column()));
            return true;
        }
        case QEvent::MouseMove:
            // While a button is held, mouse moves are taken so that dragging doesn't change the
            // selection.
            return view->pressedButton >= 0;
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (view->pressedButton < 0 || mouse->button() != Qt::LeftButton)
                return false;
            const int pressed = view->pressedButton;
            view->pressedButton = -1;
            // The release always clears the pressed state. The click counts only when the release
            // lands on the same button, as with a push button.
            const QRect rect = buttonRect(pressed);
            view_->viewport()->update(rect);
            if (rect.contains(mouse->position().toPoint()))
                emit buttonClicked(pressed);
            return true;
        }
        default:
            return false;
    }
}

void DataGrid::addContextActions(const QList<QAction*>& group)
{
    // The custom menu is connected once, when the first group is added.
    if (contextGroups_.isEmpty()) {
        view_->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view_, &QWidget::customContextMenuRequested, this, &DataGrid::showContextMenu);
    }
    contextGroups_.append(group);
    addActions(group);
}

void DataGrid::showContextMenu(const QPoint& at)
{
    // A right click on a row makes it current first, so the actions apply to the row under the
    // mouse.
    const QModelIndex index = view_->indexAt(at);
    if (index.isValid())
        view_->setCurrentIndex(index);
    auto* menu = new QMenu(view_);
    menu->setObjectName(QStringLiteral("GridContextMenu"));
    // The menu deletes itself once closed, since popup() returns at once.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const QList<QAction*>& group : contextGroups_) {
        // A separator goes only between groups that put something in the menu. The first shown
        // action of a group adds one unless the menu is still empty.
        bool separated = menu->isEmpty();
        for (QAction* action : group) {
            // Disabled actions are left out unless their GreyedOnMenu property is true, in which
            // case they are shown greyed.
            if (!action->isEnabled() && !action->property(GreyedOnMenu).toBool())
                continue;
            if (!separated) {
                menu->addSeparator();
                separated = true;
            }
            menu->addAction(action);
        }
    }
    // With nothing to offer, no menu appears.
    if (menu->isEmpty()) {
        delete menu;
        return;
    }
    menu->popup(view_->viewport()->mapToGlobal(at));
}
