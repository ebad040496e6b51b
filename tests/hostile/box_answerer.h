#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <QStringList>

// Answers every real message box as a user would: No when the box asks, OK otherwise.
// While patient, a user takes a while over each box; afterwards boxes are answered as soon
// as they show, so that a flood of them ends. Remembers the texts of the boxes that would be
// read as rich text.
class BoxAnswerer : public QObject {
  public:
    static constexpr int kThinkingMs = 100;

    BoxAnswerer();
    ~BoxAnswerer() override;

    void BePatientFor(int ms) { patientUntil_.setRemainingTime(ms); }
    int answered() const { return answered_; }
    const QStringList& richTexts() const { return richTexts_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    int answered_ = 0;
    QStringList richTexts_;
    QDeadlineTimer patientUntil_;
};
