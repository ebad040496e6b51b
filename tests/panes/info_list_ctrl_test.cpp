/*
 * Stands the list between two line edits in one active window and presses Tab and Shift+Tab from
 * it. Focus has to land on the neighbouring field for an empty list as well as for a current row
 * at the top, in the middle or at the end.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "panes/info_list_ctrl.h"

namespace {

// A window with a field before the list and one after it, as the rooms page has.
struct ListBetweenFields : ::testing::Test {
    ListBetweenFields() {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(before);
        layout->addWidget(list);
        layout->addWidget(after);
        window.show();
        // QApplication::focusWidget() is null while no window of the program is active, so the
        // focus checks depend on this wait.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    QWidget window;
    QLineEdit* before = new QLineEdit;
    CInfoListCtrl* list = new CInfoListCtrl(QStringLiteral("ROOMS"));
    QLineEdit* after = new QLineEdit;
};

TEST_F(ListBetweenFields, TabAndShiftTabLeaveTheListFromAnyRow) {
    const struct {
        int rows;
        int currentRow;
    } cases[] = {{0, -1}, {1, 0}, {3, 0}, {3, 1}, {3, 2}};
    for (const auto& c : cases) {
        list->ClearRows();
        for (int row = 0; row < c.rows; ++row) {
            list->AppendRow(QStringLiteral("room %1").arg(row));
        }
        // For the empty list, row -1 yields an invalid index, which leaves no current row.
        list->setCurrentIndex(list->model()->index(c.currentRow, 0));
        for (const auto& [key, modifiers, leavesTo] :
             {std::tuple{Qt::Key_Tab, Qt::NoModifier, after},
              std::tuple{Qt::Key_Backtab, Qt::ShiftModifier, before}}) {
            // The previous key press moved the focus away, so it is put back before the next one.
            list->setFocus(Qt::OtherFocusReason);
            ASSERT_EQ(QApplication::focusWidget(), list);
            QTest::keyClick(QApplication::focusWidget(), key, modifiers);
            EXPECT_EQ(QApplication::focusWidget(), leavesTo)
                << c.rows << " rows, current row " << c.currentRow << ", key " << key;
        }
    }
}

}  // namespace
