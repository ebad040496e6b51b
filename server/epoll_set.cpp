/*
 * Wraps an epoll descriptor in an Asio one, so the loop wakes when any watched socket is ready.
 * AwaitReady waits for that and runs Turn, which passes each ready item to onReady_ and then
 * either posts itself again or goes back to AwaitReady.
 */
#include "server/epoll_set.h"

#include <asio/post.hpp>
#include <cerrno>
#include <system_error>

namespace {
int NewEpollSet() {
    const int set = epoll_create1(EPOLL_CLOEXEC);
    if (set < 0) {
        throw std::system_error(errno, std::generic_category(), "epoll_create1");
    }
    return set;
}
}  // namespace

EpollSet::EpollSet(asio::io_context& loop, OnReady onReady)
    : loop_(loop), onReady_(std::move(onReady)), set_(loop, NewEpollSet()) {
    AwaitReady();
}

bool EpollSet::Add(int fd, std::uint32_t events, void* item) {
    epoll_event watch{};
    watch.events = events | EPOLLET;
    watch.data.ptr = item;
    return epoll_ctl(set_.native_handle(), EPOLL_CTL_ADD, fd, &watch) == 0;
}

void EpollSet::AwaitReady() {
    set_.async_wait(asio::posix::stream_descriptor::wait_read,
                    [this](const std::error_code& error) {
                        if (!error) {
                            Turn();
                        }
                    });
}

void EpollSet::Turn() {
    // The zero timeout keeps the event loop from blocking here; finding nothing just ends the run
    // of turns.
    const int count =
        epoll_wait(set_.native_handle(), ready_.data(), kMaxReadyPerTurn, /*timeout=*/0);
    for (int i = 0; i < count; ++i) {
        onReady_(ready_[i].data.ptr, ready_[i].events);
    }
    if (count > 0) {
        asio::post(loop_, [this] { Turn(); });
    } else {
        AwaitReady();
    }
}
