// How long one BuddyStates message takes to reach the buddy tree, from the dispatch to the
// last entry shown (the deferred scroll included), for lists of a few thousand buddies: first
// report (every entry new) and a later report that moves every buddy to the other group.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <memory>

#include "panes/buddy_list_pane.h"
#include "panes/members_pane.h"
#include "session/buddy_book.h"
#include "session/server_dispatcher.h"
#include "tests/support/recording_ports.h"

namespace {

// For a count of 2 and "YES" the text is 103#@&#buddy0<CF>YES#@&#buddy1<CF>YES. It has no closing
// zero byte, because it goes straight to the dispatcher and not over a connection.
std::string BuddyStates(int count, const char* state) {
    std::string text = "103";
    for (int i = 0; i < count; ++i) {
        text += "#@&#buddy" + std::to_string(i) + "<CF>" + state;
    }
    return text;
}

// The member order is the build order: the fixture supplies the paths and the session, the book is
// handed to the buddy pane, and the dispatcher comes last because it takes all of them. The pane
// is shown because Qt lays out and paints visible widgets only.
struct BuddyPage {
    BuddyPage() { buddies.show(); }

    SessionFixture fixture;
    CMembersPane members;
    BuddyBook book{fixture.paths, fixture.session, fixture.ui};
    CBuddyListPane buddies{book, fixture.ui, fixture.boxes, members, fixture.ui};
    ServerDispatcher dispatcher{fixture.settings, fixture.paths, fixture.session,
                                DispatchPorts{.rooms = fixture.ui,
                                              .members = members,
                                              .buddies = buddies,
                                              .buddyLists = book,
                                              .roomChat = fixture.ui,
                                              .cams = fixture.ui,
                                              .columns = fixture.ui,
                                              .peers = fixture.ui,
                                              .boxes = fixture.boxes,
                                              .sender = fixture.ui,
                                              .logOn = fixture.ui,
                                              .names = fixture.ui.names}};
};

void BM_BuddyStatesFirstReport(benchmark::State& state) {
    const std::string message = BuddyStates(int(state.range(0)), "YES");
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration needs an empty page, or the entries would no longer be new. Building and
        // destroying it happen while the timer is paused.
        auto page = std::make_unique<BuddyPage>();
        state.ResumeTiming();
        page->dispatcher.DispatchServerMessage(message);
        // Runs the work that the dispatch left to the event loop, so that it counts in the
        // measured time.
        QCoreApplication::processEvents();
        state.PauseTiming();
        page.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}

void BM_BuddyStatesMoveEveryBuddy(benchmark::State& state) {
    const int count = int(state.range(0));
    const std::string online = BuddyStates(count, "YES");
    const std::string offline = BuddyStates(count, "NO");
    BuddyPage page;
    // Fills the list before the timing starts, so the first timed report already finds every buddy
    // online and moves it.
    page.dispatcher.DispatchServerMessage(online);
    bool toOffline = true;
    for (auto _ : state) {
        page.dispatcher.DispatchServerMessage(toOffline ? offline : online);
        QCoreApplication::processEvents();
        // Without the change of direction the second report would repeat the first and move
        // nobody.
        toOffline = !toOffline;
    }
    state.SetComplexityN(count);
}

// The sizes double from step to step, so a linear cost shows as a time that doubles too; the fit
// uses the count given to SetComplexityN.
BENCHMARK(BM_BuddyStatesFirstReport)
    ->Arg(1250)
    ->Arg(2500)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_BuddyStatesMoveEveryBuddy)
    ->Arg(1250)
    ->Arg(2500)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    // Has to exist before a benchmark builds its first widget. It also takes Qt's own options out
    // of the arguments before the benchmark library reads them.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
