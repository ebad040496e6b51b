#pragma once

#include <QObject>
#include <QTimer>

// When to log on again after a lost connection: the first try after the first delay, each
// further one after twice the pause before it, at most a minute.
class ReconnectSchedule : public QObject {
    Q_OBJECT
  public:
    static constexpr int kLongestDelayMs = 60000;

    explicit ReconnectSchedule(QObject* parent = nullptr);

    void Start(int firstDelayMs);
    // The try has failed: the next one comes after a longer pause.
    void TryFailed();
    void Stop();
    bool active() const { return active_; }

  signals:
    void tryDue();

  private:
    QTimer timer_;
    int nextDelayMs_ = 0;
    bool active_ = false;
};

// The pause after one of the given length.
int NextReconnectDelayMs(int delayMs);
