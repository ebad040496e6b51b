#pragma once

#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <cstddef>
#include <functional>
#include <mutex>
#include <span>
#include <utility>
#include <vector>

// Hands batches from one thread to an event loop running on another. The receiving loop takes
// every batch that has arrived at once, in order; the emptied batches go back to the sender to
// be filled again, so that their memory is reused. A sender wakes the receiver only when the
// mailbox was empty.
template <typename Batch>
class Mailbox {
  public:
    using Receive = std::function<void(std::span<Batch> batches)>;

    Mailbox(asio::io_context& receiver, Receive receive)
        : receiver_(receiver), receive_(std::move(receive)) {}
    Mailbox(const Mailbox&) = delete;
    Mailbox& operator=(const Mailbox&) = delete;

    // Takes the batch and leaves an empty one in its place.
    void Put(Batch& batch) {
        bool wake = false;
        {
            const std::lock_guard lock(mutex_);
            arrived_.push_back(std::move(batch));
            batch = TakeSpare();
            wake = !takePosted_;
            takePosted_ = true;
        }
        if (wake) {
            asio::post(receiver_, [this] { TakeArrived(); });
        }
    }

  private:
    static constexpr std::size_t kSpareBatches = 4;

    Batch TakeSpare() {
        if (spare_.empty()) {
            return Batch();
        }
        Batch batch = std::move(spare_.back());
        spare_.pop_back();
        return batch;
    }

    void TakeArrived() {
        {
            const std::lock_guard lock(mutex_);
            taken_.swap(arrived_);
            takePosted_ = false;
        }
        receive_(std::span<Batch>(taken_));
        const std::lock_guard lock(mutex_);
        for (Batch& batch : taken_) {
            if (spare_.size() < kSpareBatches) {
                batch.clear();
                spare_.push_back(std::move(batch));
            }
        }
        taken_.clear();
    }

    asio::io_context& receiver_;
    Receive receive_;
    std::mutex mutex_;
    std::vector<Batch> arrived_;
    std::vector<Batch> spare_;
    std::vector<Batch> taken_;  // only the receiver touches it
    bool takePosted_ = false;
};
