// How the rooms pane and the room chat window keep up with large inputs, through the real
// dispatch: a RoomList of 10,000 rooms replacing the list, 1,000 RoomAdded and RoomRemoved
// applied to such a list, and history lines appended to the room chat window (time per line
// should stay flat as the history grows).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <memory>

#include "chat/room_chat_dlg.h"
#include "panes/info_pages.h"
#include "panes/rooms_pane.h"
#include "session/server_dispatcher.h"
#include "tests/session/recording_ports.h"

namespace {

class NoPages : public InfoPages {
  public:
    void ShowPage(int) override {}
    void HidePage(int) override {}
    void SelectTabQuietly(int) override {}
};

std::string RoomList(int count, const std::string& prefix) {
    std::string text = "001";
    for (int i = 0; i < count; ++i) {
        text += "#@&#" + prefix + std::to_string(i);
    }
    return text;
}

// The real rooms pane and chat window behind the real dispatch; the other ports record.
struct RoomsPage {
    RoomsPage() {
        rooms.resize(270, 350);
        rooms.show();
        chat.show();
        QCoreApplication::processEvents();
    }

    void Dispatch(const std::string& text) { dispatcher.DispatchServerMessage(text); }

    SessionFixture fixture;
    NoPages pages;
    RoomsPane rooms{fixture.ui, fixture.ui, fixture.ui, pages};
    CRoomChatDlg chat{fixture.ui};
    ServerDispatcher dispatcher{
        fixture.settings, fixture.paths, fixture.session,
        DispatchPorts{rooms, fixture.ui, fixture.ui, chat, fixture.ui, fixture.ui, fixture.ui,
                      fixture.boxes, fixture.ui, fixture.ui, fixture.ui.names}};
};

void BM_ReplaceRoomList(benchmark::State& state) {
    RoomsPage page;
    const std::string lists[] = {RoomList(int(state.range(0)), "room"),
                                 RoomList(int(state.range(0)), "hall")};
    int next = 0;
    for (auto _ : state) {
        page.Dispatch(lists[next]);
        page.rooms.repaint();
        next = 1 - next;
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_RoomsAddedThenRemoved(benchmark::State& state) {
    RoomsPage page;
    page.Dispatch(RoomList(10000, "room"));
    const int changes = int(state.range(0));
    std::vector<std::string> added;
    std::vector<std::string> removed;
    for (int i = 0; i < changes / 2; ++i) {
        added.push_back("109#@&#new" + std::to_string(i));
        removed.push_back("110#@&#NEW" + std::to_string(i));
    }
    for (auto _ : state) {
        for (const std::string& message : added) {
            page.Dispatch(message);
        }
        for (const std::string& message : removed) {
            page.Dispatch(message);
        }
        page.rooms.repaint();
    }
    state.SetItemsProcessed(state.iterations() * changes);
}

void BM_AppendHistory(benchmark::State& state) {
    const int lines = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto page = std::make_unique<RoomsPage>();
        state.ResumeTiming();
        for (int i = 0; i < lines; ++i) {
            page->Dispatch("113#@&#bob#@&#line number " + std::to_string(i) + " of the talk");
        }
        page->chat.repaint();
        state.PauseTiming();
        page.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * lines);
    state.SetComplexityN(lines);
}

}  // namespace

BENCHMARK(BM_ReplaceRoomList)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoomsAddedThenRemoved)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppendHistory)
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Complexity(benchmark::oN);

int main(int argc, char** argv) {
    if (!std::getenv("DISPLAY")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
