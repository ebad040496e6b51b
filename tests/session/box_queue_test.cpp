/*
 * Tests how BoxQueue limits nested boxes, using a box service whose Show runs a hook before it
 * returns. The hook asks the queue for further boxes, so boxes nest on the call stack until every
 * place is taken and later ones have to wait. The tests then compare the texts shown, in order,
 * with what was asked.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <algorithm>
#include <functional>

#include "session/box_queue.h"
#include "tests/support/qt_printers.h"

namespace {

// Boxes that stay open while their hook runs, as a modal box serves events.
struct NestingBoxes : BoxService {
    BoxAnswer Show(const BoxRequest& request) override {
        shown << request.text;
        // Counted before the hook runs, so the hook sees its own box among the open ones.
        ++open;
        mostOpen = std::max(mostOpen, open);
        if (whileOpen) {
            whileOpen(request.text);
        }
        --open;
        return BoxAnswer::Yes;
    }

    std::function<void(const QString&)> whileOpen;
    QStringList shown;
    int open = 0;
    int mostOpen = 0;
};

BoxRequest Box(const QString& text) {
    return {.text = text};
}

// Every box, while open, asks the next one: more would nest than may be open at once.
TEST(BoxQueueTest, AtMostFourOpenTheRestAskedInArrivalOrder) {
    NestingBoxes boxes;
    BoxQueue queue(boxes);
    QStringList answered;
    int next = 0;
    boxes.whileOpen = [&](const QString&) {
        if (next < 9) {
            const QString text = QString::number(++next);
            queue.Ask(Box(text), [&answered, text](BoxAnswer) { answered << text; });
        }
    };
    queue.Ask(Box("0"), [&](BoxAnswer) { answered << "0"; });
    EXPECT_EQ(boxes.shown, QStringList({"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}));
    EXPECT_EQ(boxes.mostOpen, BoxQueue::kMaxOpen);
    // The number alone is checked, as a nested box is answered before the one around it.
    EXPECT_EQ(answered.size(), 10);
    EXPECT_EQ(queue.openCount(), 0);
    EXPECT_EQ(queue.waitingCount(), 0u);
}

// Opens boxes until every place is taken, then runs the step once, inside the last one.
void WhenAllPlacesAreTaken(NestingBoxes& boxes, BoxQueue& queue, std::function<void()> step) {
    // With four places, the first box and three "hold" boxes fill them, and the step runs inside
    // the fourth. The step is moved into the hook because the hook outlives this call.
    boxes.whileOpen = [&boxes, &queue, step = std::move(step),
                       ran = false](const QString&) mutable {
        if (boxes.open < BoxQueue::kMaxOpen) {
            queue.Ask(Box("hold"));
        } else if (!ran) {
            // Boxes shown later run the same hook, and must not repeat the step.
            ran = true;
            step();
        }
    };
}

TEST(BoxQueueTest, AKeyOpenOrWaitingIsNotAskedTwiceButCanBeAskedAgainLater) {
    NestingBoxes boxes;
    BoxQueue queue(boxes);
    WhenAllPlacesAreTaken(boxes, queue, [&] {
        queue.Ask(Box("bob again?"), {}, "BOB");
        queue.Ask(Box("ann?"), {}, "ANN");
        queue.Ask(Box("ann again?"), {}, "ANN");
        queue.Ask(Box("notice"));
        queue.Ask(Box("notice"));
        // "bob?" is open and "ann?" waits, so their repeats are dropped; one "ann?" and two
        // notices without a key make 3.
        EXPECT_EQ(queue.waitingCount(), 3u);
    });
    queue.Ask(Box("bob?"), {}, "BOB");
    queue.Ask(Box("bob later?"), {}, "BOB");
    EXPECT_EQ(boxes.shown.filter("?").join('|'), "bob?|ann?|bob later?");
    EXPECT_EQ(boxes.shown.count("notice"), 2);
}

TEST(BoxQueueTest, DroppedWaitingBoxesAreNeverShownAndTheirKeysAreFree) {
    NestingBoxes boxes;
    BoxQueue queue(boxes);
    WhenAllPlacesAreTaken(boxes, queue, [&] {
        queue.Ask(Box("ann?"), {}, "ANN");
        queue.Ask(Box("bob?"), {}, "BOB");
        // This must free BOB as well, or "bob anew?" would be refused as a repeat.
        queue.DropWaiting();
        queue.Ask(Box("bob anew?"), {}, "BOB");
    });
    queue.Ask(Box("first"));
    EXPECT_EQ(boxes.shown.filter("?"), QStringList{"bob anew?"});
}

TEST(BoxQueueTest, TheWaitingLineIsBounded) {
    NestingBoxes boxes;
    BoxQueue queue(boxes);
    std::size_t mostWaiting = 0;
    WhenAllPlacesAreTaken(boxes, queue, [&] {
        for (std::size_t i = 0; i < BoxQueue::kMaxWaiting + 500; ++i) {
            queue.Ask(Box("more"));
        }
        mostWaiting = queue.waitingCount();
    });
    queue.Ask(Box("first"));
    EXPECT_EQ(mostWaiting, BoxQueue::kMaxWaiting);
    // The 500 boxes beyond the limit are discarded, not shown later.
    EXPECT_EQ(boxes.shown.count("more"), qsizetype(BoxQueue::kMaxWaiting));
}

}  // namespace
