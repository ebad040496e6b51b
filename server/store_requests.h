#pragma once

#include <string>
#include <utility>

#include "server/session_table.h"
#include "server/store_thread.h"

// Database work on behalf of one client. The client's further messages wait, unread, until
// the answer has been handled, so each client's messages keep their order; the answer is
// dropped when the client has gone meanwhile.
class StoreRequests {
  public:
    StoreRequests(SessionTable& sessions, StoreThread& thread)
        : sessions_(sessions), thread_(thread) {}

    // task and job(AccountReads&) or job(AccountStore&) as for StoreThread::Run; done(ChatSession&,
    // std::optional of the job's value).
    template <typename Job, typename Done>
    void Run(ClientId id, const std::string& task, Job job, Done done) {
        sessions_.Find(id)->link->PauseInput();
        thread_.Run(task + " for connection " + std::to_string(id), std::move(job),
                    [this, id, done = std::move(done)](auto result) mutable {
                        ChatSession* session = sessions_.Find(id);
                        if (!session) {
                            return;
                        }
                        done(*session, std::move(result));
                        session->link->ResumeInput();
                    });
    }

  private:
    SessionTable& sessions_;
    StoreThread& thread_;
};
