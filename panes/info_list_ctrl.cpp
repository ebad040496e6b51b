/*
 * Shows a list of strings as a table with one titled column, and finds rows by number or by text
 * without regard to letter case. Changes to rows go through the model, which the view follows. The
 * functions that choose a row's text for a command try the row under the pointer or the current
 * row first, then the topmost selected row, and give nullopt when there is neither. Enter, the
 * menu keys and double clicks leave as signals, so what they do is up to the receiver.
 */
#include "panes/info_list_ctrl.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>

#include "panes/context_menu_request.h"
#include "panes/info_list_model.h"

namespace {
constexpr int kColumnWidth = 200;
constexpr int kFontPoints = 12;
}  // namespace

CInfoListCtrl::CInfoListCtrl(const QString& columnTitle, QWidget* parent)
    : QTableView(parent), model_(new InfoListModel(this)) {
    model_->setHeaderData(0, Qt::Horizontal, columnTitle, Qt::DisplayRole);
    setModel(model_);
    setFont(QFont(QStringLiteral("Times New Roman"), kFontPoints));
    setShowGrid(true);
    setSortingEnabled(false);
    setWordWrap(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Tab and Shift+Tab move the focus on to the next control, as in any list control; the
    // arrow keys move between the rows.
    setTabKeyNavigation(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The row height is taken from the font in use at this moment, so setFont() has to come before
    // it; a later font change does not alter the rows.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    setColumnWidth(0, kColumnWidth);
}

void CInfoListCtrl::SetColours(const QColor& background, std::optional<QColor> text) {
    QPalette colours = palette();
    colours.setColor(QPalette::Base, background);
    colours.setColor(QPalette::AlternateBase, background);
    colours.setColor(QPalette::Window, background);
    // Without a text colour the palette keeps the one it has.
    if (text) {
        colours.setColor(QPalette::Text, *text);
    }
    setPalette(colours);
}

void CInfoListCtrl::SetRowIcon(const QIcon& icon) {
    model_->setRowIcon(icon);
}

void CInfoListCtrl::AppendRow(const QString& text) {
    // The old row count is the new row's index: with three rows, numbered 0 to 2, the text goes
    // into row 3.
    const int row = model_->rowCount();
    model_->insertRows(row, 1);
    model_->setData(model_->index(row), text);
}

void CInfoListCtrl::ReplaceRows(const QStringList& texts) {
    model_->setStringList(texts);
}

// Removes one row at most. With rows "Ann" and "ann", removing "ANN" takes the first and leaves
// the second.
bool CInfoListCtrl::RemoveFirstMatch(const QString& text) {
    const int row = FindFirstMatch(text);
    if (row < 0) {
        return false;
    }
    model_->removeRows(row, 1);
    return true;
}

int CInfoListCtrl::FindFirstMatch(const QString& text) const {
    const QStringList rows = model_->stringList();
    const auto match = std::find_if(rows.cbegin(), rows.cend(), [&text](const QString& row) {
        return row.compare(text, Qt::CaseInsensitive) == 0;
    });
    // The distance from the start is the row number; -1 stands for no match, as 0 is a valid row.
    return match == rows.cend() ? -1 : static_cast<int>(match - rows.cbegin());
}

void CInfoListCtrl::ClearRows() {
    model_->setStringList({});
}

int CInfoListCtrl::RowCount() const {
    return model_->rowCount();
}

QString CInfoListCtrl::RowText(int row) const {
    return model_->data(model_->index(row), Qt::DisplayRole).toString();
}

QStringList CInfoListCtrl::RowTexts() const {
    return model_->stringList();
}

std::optional<QString> CInfoListCtrl::FirstSelectedText() const {
    const QModelIndexList selected = selectionModel()->selectedRows();
    if (selected.isEmpty()) {
        return std::nullopt;
    }
    // Selected rows are not listed in any promised order, so the topmost is searched for: with
    // rows 4 and 2 selected the answer is row 2.
    const auto top = std::min_element(
        selected.cbegin(), selected.cend(),
        [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    return RowText(top->row());
}

std::optional<QString> CInfoListCtrl::RowTextForMenuAt(const QPoint& globalPos) const {
    // The viewport excludes the header, so mapping to it makes the position match the rows.
    const QModelIndex under = indexAt(viewport()->mapFromGlobal(globalPos));
    return under.isValid() ? RowText(under.row()) : FirstSelectedText();
}

std::optional<QString> CInfoListCtrl::CurrentRowText() const {
    // The current row need not be selected, for instance after Ctrl+click deselects it; it still
    // comes before the selection here.
    const QModelIndex current = currentIndex();
    return current.isValid() ? RowText(current.row()) : FirstSelectedText();
}

QPoint CInfoListCtrl::KeyboardMenuPos() const {
    // With no current row the rectangle is invalid and the point is the viewport's upper left
    // corner.
    return KeyboardMenuPoint(*viewport(), visualRect(currentIndex()));
}

void CInfoListCtrl::keyPressEvent(QKeyEvent* event) {
    // Both the main and the keypad Enter count. Returning early keeps them from QTableView's own
    // handling.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        emit enterPressed();
        return;
    }
    if (IsMenuKey(*event)) {
        event->accept();
        emit menuKeyPressed();
        return;
    }
    QTableView::keyPressEvent(event);
}

void CInfoListCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    // The base class runs first, so receivers of the signal see the selection it leaves. The
    // signal is also sent for a double click below the last row.
    QTableView::mouseDoubleClickEvent(event);
    event->accept();
    emit listDoubleClicked();
}
