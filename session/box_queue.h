#pragma once

#include <QSet>
#include <QString>
#include <deque>
#include <functional>

#include "session/box_service.h"

// The boxes that server messages open. Each open box runs an event loop of its own inside
// the dispatch that opened it, so only a few are open at once; further boxes wait in
// arrival order and are shown as open ones close, and the dispatch goes on meanwhile. A box
// with a key (the join question's requester) is not asked again while it is open or
// waiting. The waiting line is bounded: beyond it, further boxes are dropped.
class BoxQueue {
  public:
    using AnswerHandler = std::function<void(BoxAnswer)>;

    static constexpr int kMaxOpen = 4;
    static constexpr std::size_t kMaxWaiting = 10000;

    explicit BoxQueue(BoxService& boxes) : boxes_(boxes) {}

    // Shows the box now, or once fewer than kMaxOpen are open; then hands on the answer.
    void Ask(const BoxRequest& request, AnswerHandler then = {}, const QString& key = {});
    // Forgets the waiting boxes (their connection has ended); open ones stay.
    void DropWaiting();

    int openCount() const { return open_; }
    std::size_t waitingCount() const { return waiting_.size(); }

  private:
    struct Waiting {
        BoxRequest request;
        AnswerHandler then;
        QString key;
    };

    void ShowWaiting();

    BoxService& boxes_;
    std::deque<Waiting> waiting_;
    QSet<QString> keys_;
    int open_ = 0;
};
