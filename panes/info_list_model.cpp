/*
 * Extends a string list model with one icon shared by all rows and a column title that can be
 * changed. Texts and other roles come from the base class, and attached views repaint when the
 * signals here are emitted.
 */
#include "panes/info_list_model.h"

void InfoListModel::setRowIcon(const QIcon& icon) {
    rowIcon_ = icon;
    // With no rows, the last index would be for row -1, so nothing is emitted. Rows added later
    // get the icon from data().
    if (rowCount() > 0) {
        emit dataChanged(index(0), index(rowCount() - 1), {Qt::DecorationRole});
    }
}

QVariant InfoListModel::data(const QModelIndex& index, int role) const {
    if (role == Qt::DecorationRole) {
        return rowIcon_.isNull() ? QVariant() : QVariant(rowIcon_);
    }
    return QStringListModel::data(index, role);
}

QVariant InfoListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && section == 0 && role == Qt::DisplayRole) {
        return columnTitle_;
    }
    return QStringListModel::headerData(section, orientation, role);
}

bool InfoListModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                                  int role) {
    if (orientation != Qt::Horizontal || section != 0 || role != Qt::DisplayRole) {
        return false;
    }
    columnTitle_ = value.toString();
    emit headerDataChanged(orientation, section, section);
    return true;
}
