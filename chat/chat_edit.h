#pragma once

#include <QPlainTextEdit>

// The text fields of the room chat window. An editable field hands its whole text over on
// Enter and empties itself; a read-only field (the history) lets its text be selected and
// copied but takes no typing, and Enter in it does nothing.
class CChatEdit : public QPlainTextEdit {
    Q_OBJECT
  public:
    explicit CChatEdit(QWidget* parent = nullptr);

    void SetHistoryMode();
    // The whole text, the field then empty.
    QString TakeText();

  signals:
    // Enter was pressed in an editable field holding this text (never empty).
    void lineEntered(const QString& text);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
};
