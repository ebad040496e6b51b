// How long a Favorites folder of 100,000 shortcuts takes to fill the menu (the part of the
// start-up it costs), and how long the filled popup takes to open, from popup() to shown.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>

#include "app/favorites_menu.h"

namespace {

constexpr int kShortcuts = 100000;

// Made once for the run: writing the files takes a few seconds.
const QTemporaryDir& HundredThousandShortcuts() {
    static const QTemporaryDir folder = [] {
        QTemporaryDir made;
        for (int i = 0; i < kShortcuts; ++i) {
            QFile shortcut(made.filePath(QStringLiteral("site %1.url").arg(kShortcuts - i)));
            shortcut.open(QIODevice::WriteOnly);
            shortcut.write("[InternetShortcut]\r\nURL=http://example.test/" +
                           QByteArray::number(i) + "\r\n");
        }
        return made;
    }();
    return folder;
}

void BM_FillFromHundredThousandShortcuts(benchmark::State& state) {
    const QString folder = HundredThousandShortcuts().path();
    for (auto _ : state) {
        QMenu menu;
        QStringList urls;
        benchmark::DoNotOptimize(FillFavoritesMenu(folder, 0, menu, urls));
    }
}

void BM_OpenPopupOfHundredThousandShortcuts(benchmark::State& state) {
    QMenu menu;
    QStringList urls;
    FillFavoritesMenu(HundredThousandShortcuts().path(), 0, menu, urls);
    for (auto _ : state) {
        QElapsedTimer shown;
        shown.start();
        menu.popup(QPoint(0, 0));
        QTest::qWaitForWindowExposed(&menu);
        state.SetIterationTime(double(shown.nsecsElapsed()) / 1e9);
        menu.hide();
        QCoreApplication::processEvents();
    }
}

}  // namespace

BENCHMARK(BM_FillFromHundredThousandShortcuts)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OpenPopupOfHundredThousandShortcuts)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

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
