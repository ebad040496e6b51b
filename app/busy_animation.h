#pragma once

#include <QTimer>
#include <QWidget>

// The small busy animation of the bars: a ring of dots whose bright dot runs round while
// a page loads, and stands on its first frame otherwise.
class BusyAnimation : public QWidget {
    Q_OBJECT
  public:
    explicit BusyAnimation(QWidget* parent = nullptr);

    // Plays from the first frame to the last, repeating without end.
    void Start();
    // Stops and shows the first frame.
    void StopAtFirstFrame();

    bool isPlaying() const { return timer_.isActive(); }
    int frame() const { return frame_; }

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void NextFrame();

    QTimer timer_;
    int frame_ = 0;
};
