#pragma once

#include <QIcon>
#include <QStringListModel>

// The rows of an information list: one text per row, optionally shown with one icon.
class InfoListModel : public QStringListModel {
    Q_OBJECT
  public:
    using QStringListModel::QStringListModel;

    void setRowIcon(const QIcon& icon);
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role) override;

  private:
    QIcon rowIcon_;
    QString columnTitle_;
};
