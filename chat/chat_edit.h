#pragma once

#include <QPlainTextEdit>
#include <QTimer>

// The text fields of the room chat window, in the dialog's font. Tab moves the focus. An
// editable field holds one line: it hands its whole text over on Enter and empties itself,
// and pasted or dropped line breaks become blanks. A read-only field (the history) lets its
// text be selected and copied, a line kept in pieces copied as the one line it is, but takes
// no typing, and Enter in it does nothing.
class CChatEdit : public QPlainTextEdit {
    Q_OBJECT
  public:
    explicit CChatEdit(QWidget* parent = nullptr);

    void SetHistoryMode();
    // The whole text, the field then empty.
    QString TakeText();
    // Scrolls to the end once the events now waiting have been handled.
    void ScrollToEndLater();

  signals:
    // Enter was pressed in an editable field holding this text (never empty).
    void lineEntered(const QString& text);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    QMimeData* createMimeDataFromSelection() const override;

  private:
    QTimer scrollTimer_;
};
