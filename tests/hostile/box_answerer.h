#pragma once

#include <QObject>
#include <QStringList>

// Answers every real message box as soon as it is shown, as a user would: No when the box
// asks, OK otherwise. Remembers the texts of the boxes that would be read as rich text.
class BoxAnswerer : public QObject {
  public:
    BoxAnswerer();
    ~BoxAnswerer() override;

    int answered() const { return answered_; }
    const QStringList& richTexts() const { return richTexts_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    int answered_ = 0;
    QStringList richTexts_;
};
