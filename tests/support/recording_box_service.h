#pragma once

#include <deque>
#include <functional>
#include <vector>

#include "session/box_service.h"

// Records every box and answers with scripted answers (Ok or Yes when none is scripted).
// A hook may run while a box is "open", as a modal box would serve other events.
class RecordingBoxService : public BoxService {
  public:
    BoxAnswer Show(const BoxRequest& request) override {
        boxes.push_back(request);
        if (whileOpen) {
            auto hook = std::move(whileOpen);
            whileOpen = nullptr;
            hook();
        }
        if (answers.empty()) {
            return request.buttons == BoxButtons::YesNo ? BoxAnswer::Yes : BoxAnswer::Ok;
        }
        const BoxAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }

    QStringList texts() const {
        QStringList all;
        for (const auto& box : boxes) {
            all << box.text;
        }
        return all;
    }

    std::vector<BoxRequest> boxes;
    std::deque<BoxAnswer> answers;
    std::function<void()> whileOpen;
};
