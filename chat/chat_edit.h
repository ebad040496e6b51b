#pragma once

#include <QPlainTextEdit>
#include <QTimer>

// The text fields of the room chat window, in the dialog's font. Tab moves the focus. An
// editable field holds one line: Enter in it tells its owner, who takes the text, and
// pasted or dropped line breaks become blanks. A read-only field (the history) lets its
// text be selected and copied, a line kept in pieces copied as the one line it is, but takes
// no typing, and Enter in it does nothing.
class CChatEdit : public QPlainTextEdit {
    Q_OBJECT
  public:
    explicit CChatEdit(QWidget* parent = nullptr);

    void SetHistoryMode();
    // Scrolls to the end once the events now waiting have been handled.
    void ScrollToEndLater();

  signals:
    // Enter was pressed in an editable field.
    void enterPressed();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    QMimeData* createMimeDataFromSelection() const override;

  private:
    QTimer scrollTimer_;
};
