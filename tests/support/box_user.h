#pragma once

#include <QApplication>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QTimer>
#include <deque>
#include <functional>
#include <utility>

// Plays a user in front of real modal boxes. A test's own waits do not return while a box
// is open (the box's event loop runs inside them), so the steps run from a timer, inside
// whichever loop is running: each step waits for its condition, then acts. Once the time
// is up every open box is closed with No, so that no test is left waiting on one.
class BoxUser : public QObject {
  public:
    using Condition = std::function<bool()>;
    using Action = std::function<void()>;

    explicit BoxUser(int timeLimitMs = 10000) : deadline_(timeLimitMs) {
        timer_.setInterval(2);
        connect(&timer_, &QTimer::timeout, this, &BoxUser::Step);
        timer_.start();
    }

    BoxUser& When(Condition condition, Action action) {
        steps_.emplace_back(std::move(condition), std::move(action));
        return *this;
    }
    bool done() const { return steps_.empty(); }

    static QMessageBox* OpenBox() {
        return qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    }
    static bool BoxIsOpen() { return OpenBox() != nullptr; }
    static void Answer(QMessageBox::StandardButton button) {
        if (QMessageBox* box = OpenBox()) {
            box->done(button);
        }
    }

  private:
    void Step() {
        if (deadline_.hasExpired()) {
            steps_.clear();
            Answer(QMessageBox::No);
            return;
        }
        if (!steps_.empty() && steps_.front().first()) {
            auto action = std::move(steps_.front().second);
            steps_.pop_front();
            action();
        }
    }

    QTimer timer_;
    QDeadlineTimer deadline_;
    std::deque<std::pair<Condition, Action>> steps_;
};
