// How the rooms pane and the room chat window keep up with large inputs, through the real
// dispatch: a RoomList of 10,000 rooms replacing the list, 1,000 RoomAdded and RoomRemoved
// applied to such a list, history lines appended to the room chat window (time per line
// should stay flat as the history grows), a burst of lines against
// QPlainTextEdit::appendPlainText in the same run, and single lines of 64 KiB and 1 MiB.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>

#include "chat/chat_edit.h"
#include "chat/room_chat_dlg.h"
#include "panes/info_pages.h"
#include "panes/rooms_pane.h"
#include "session/server_dispatcher.h"
#include "tests/support/recording_ports.h"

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
    CRoomChatDlg chat{fixture.ui, fixture.session};
    ServerDispatcher dispatcher{fixture.settings, fixture.paths, fixture.session,
                                DispatchPorts{.rooms = rooms,
                                              .members = fixture.ui,
                                              .buddies = fixture.ui,
                                              .buddyLists = fixture.ui,
                                              .roomChat = chat,
                                              .cams = fixture.ui,
                                              .columns = fixture.ui,
                                              .peers = fixture.ui,
                                              .boxes = fixture.boxes,
                                              .sender = fixture.ui,
                                              .logOn = fixture.ui,
                                              .names = fixture.ui.names}};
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

std::string RoomLine(int number) {
    return "113#@&#bob#@&#line number " + std::to_string(number) + " of the talk";
}

void BM_AppendHistory(benchmark::State& state) {
    const int lines = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto page = std::make_unique<RoomsPage>();
        state.ResumeTiming();
        for (int i = 0; i < lines; ++i) {
            page->Dispatch(RoomLine(i));
        }
        page->chat.repaint();
        state.PauseTiming();
        page.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * lines);
    state.SetComplexityN(lines);
}

double SecondsOf(const std::function<void()>& step) {
    const auto start = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A burst of lines dispatched in one event-loop turn, then the turn's end and a paint; the
// same lines through appendPlainText into a plain edit of the same size and font. The
// counter speed_vs_appendPlainText is how many times faster the history is.
void BM_HistoryBurstAgainstAppendPlainText(benchmark::State& state) {
    const int lines = int(state.range(0));
    double historySeconds = 0;
    double plainSeconds = 0;
    for (auto _ : state) {
        auto page = std::make_unique<RoomsPage>();
        const double history = SecondsOf([&] {
            for (int i = 0; i < lines; ++i) {
                page->Dispatch(RoomLine(i));
            }
            QCoreApplication::processEvents();
            page->chat.repaint();
        });
        QPlainTextEdit plain;
        plain.setFont(page->chat.history()->font());
        plain.resize(page->chat.history()->size());
        plain.show();
        QCoreApplication::processEvents();
        const double appended = SecondsOf([&] {
            for (int i = 0; i < lines; ++i) {
                plain.appendPlainText("bob==>line number " + QString::number(i) + " of the talk");
            }
            QCoreApplication::processEvents();
            plain.repaint();
        });
        state.SetIterationTime(history);
        historySeconds += history;
        plainSeconds += appended;
    }
    state.counters["appendPlainText_us_per_line"] =
        benchmark::Counter(1e6 * plainSeconds / (double(lines) * state.iterations()));
    state.counters["history_us_per_line"] =
        benchmark::Counter(1e6 * historySeconds / (double(lines) * state.iterations()));
    state.counters["speed_vs_appendPlainText"] = benchmark::Counter(plainSeconds / historySeconds);
}

// One line of unbroken text (the hardest to wrap) from the dispatch to the painted window.
void BM_AppendLongLine(benchmark::State& state) {
    RoomsPage page;
    const std::string line = "113#@&#bob#@&#" + std::string(std::size_t(state.range(0)), 'x');
    for (auto _ : state) {
        page.Dispatch(line);
        QCoreApplication::processEvents();
        page.chat.repaint();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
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
BENCHMARK(BM_HistoryBurstAgainstAppendPlainText)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_AppendLongLine)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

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
