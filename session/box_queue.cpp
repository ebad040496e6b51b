#include "session/box_queue.h"

void BoxQueue::Ask(const BoxRequest& request, AnswerHandler then, const QString& key) {
    if (waiting_.size() >= kMaxWaiting || (!key.isEmpty() && keys_.contains(key))) {
        return;
    }
    if (!key.isEmpty()) {
        keys_.insert(key);
    }
    waiting_.push_back({request, std::move(then), key});
    ShowWaiting();
}

void BoxQueue::DropWaiting() {
    for (const auto& box : waiting_) {
        keys_.remove(box.key);
    }
    waiting_.clear();
}

// Runs inside the dispatch that asked, or inside the one whose box has just closed: boxes
// are taken in arrival order, each shown until answered.
void BoxQueue::ShowWaiting() {
    while (open_ < kMaxOpen && !waiting_.empty()) {
        Waiting box = std::move(waiting_.front());
        waiting_.pop_front();
        ++open_;
        const BoxAnswer answer = boxes_.Show(box.request);
        --open_;
        keys_.remove(box.key);
        if (box.then) {
            box.then(answer);
        }
    }
}
