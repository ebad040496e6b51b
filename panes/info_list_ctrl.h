#pragma once

#include <QColor>
#include <QIcon>
#include <QStringList>
#include <QTableView>
#include <optional>

class InfoListModel;

// The list class of the rooms and members lists: one titled column of text rows in the
// order they were added, grid lines, several rows selectable, "Times New Roman" 12 points.
// Rows live in a string model so that lists of many thousand rows stay quick.
class CInfoListCtrl : public QTableView {
    Q_OBJECT
  public:
    explicit CInfoListCtrl(const QString& columnTitle, QWidget* parent = nullptr);

    // Background of the list and its rows; the text colour stays the platform's when absent.
    void SetColours(const QColor& background, std::optional<QColor> text = std::nullopt);
    // The small image shown before every row.
    void SetRowIcon(const QIcon& icon);

    void AppendRow(const QString& text);
    // The rows become exactly these texts, in order.
    void ReplaceRows(const QStringList& texts);
    // Deletes the first row, from the top, whose whole text equals text ignoring case.
    bool RemoveFirstMatch(const QString& text);
    void ClearRows();

    int RowCount() const;
    QString RowText(int row) const;
    QStringList RowTexts() const;
    // The text of the topmost selected row; none when nothing is selected.
    std::optional<QString> FirstSelectedText() const;
    // The text of the row a context menu is for: the row under the point (global
    // coordinates), or else the topmost selected row.
    std::optional<QString> RowTextForMenuAt(const QPoint& globalPos) const;
    // The text of the current row, or else the topmost selected row.
    std::optional<QString> CurrentRowText() const;
    // Where a menu opened from the keyboard stands, in global coordinates.
    QPoint KeyboardMenuPos() const;

  signals:
    // A double click anywhere in the list, on a row or below the rows.
    void listDoubleClicked();
    // Enter or keypad Enter was pressed in the list.
    void enterPressed();
    // The Menu key or Shift+F10 was pressed in the list.
    void menuKeyPressed();

  protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    // The row of the first text equal ignoring case; -1 when there is none.
    int FindFirstMatch(const QString& text) const;

    InfoListModel* model_;
};
