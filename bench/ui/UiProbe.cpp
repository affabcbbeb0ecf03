// Helper of bench/ui/bench.sh: opens Mosaro's window (settings and home folder as the
// environment says), waits until it is idle, then measures stages one after the other and
// prints one "name value unit" line per figure:
//   mosaro-ui-probe FOLDER
// Stage "thumbnails": the list shown as thumbnails, the folder added; the time until every
// entry has its thumbnail, the worst lateness of a 5 ms timer on the window's event loop
// while they were made, and the process's resident memory over that of the empty window.
// A further stage (for example selection to preview) is one more function in Stages below.

#include "ui/ImageListModel.h"
#include "ui/ListArea.h"
#include "ui/MosaroMain.h"
#include "ui/ThumbnailStore.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <utility>
#include <vector>

namespace {

// The processor time the process has used, user and system, in seconds.
double ProcessorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The process's resident memory in KiB, from /proc.
long ResidentKib() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kib = 0;
            status >> kib;
            return kib;
        }
        status.ignore(4096, '\n');
    }
    return -1;
}

void Report(const char* name, double value, const char* unit) {
    std::printf("%s %.3f %s\n", name, value, unit);
    std::fflush(stdout);
}

// Runs the event loop for a while.
void Settle(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Watches the event loop: a timer due every Interval ms records how late it came.
class TLoopProbe {
public:
    static constexpr int Interval = 5;

    TLoopProbe() {
        Timer.setTimerType(Qt::PreciseTimer);
        Timer.setInterval(Interval);
        QObject::connect(&Timer, &QTimer::timeout, [this] {
            const qint64 now = Clock.nsecsElapsed();
            const qint64 late = now - Last - qint64{Interval} * 1000000;
            if (late > Worst) {
                Worst = late;
                WorstAt = now;
            }
            Last = now;
        });
    }
    void Start() {
        Clock.start();
        Last = 0;
        Worst = 0;
        Timer.start();
    }
    void Stop() { Timer.stop(); }
    double WorstDelayMs() const { return static_cast<double>(Worst) / 1e6; }
    // When the worst delay ended, from the start.
    double WorstAtSeconds() const { return static_cast<double>(WorstAt) / 1e9; }

private:
    QTimer Timer;
    QElapsedTimer Clock;
    qint64 Last = 0;
    qint64 Worst = 0;
    qint64 WorstAt = 0;
};

void MeasureThumbnails(mosaro::TMosaroMain& window, const QString& folder) {
    mosaro::TThumbnailStore* store = window.List()->Thumbnails();
    const long emptyKib = ResidentKib();
    window.findChild<QAction*>(QStringLiteral("actThumbnails"))->setChecked(true);
    Settle(200);

    QEventLoop allMade;
    QObject::connect(store, &mosaro::TThumbnailStore::AllMade, &allMade, &QEventLoop::quit);
    QElapsedTimer clock;
    const double processorBefore = ProcessorSeconds();
    clock.start();
    window.OpenPaths({folder});
    const double addMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    TLoopProbe probe;
    probe.Start();
    if (!store->AllReady()) {
        allMade.exec();
    }
    probe.Stop();
    const double readySeconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    const double processor = ProcessorSeconds() - processorBefore;
    Settle(300);
    Report("entries", static_cast<double>(window.Model()->rowCount()), "files");
    Report("list_add_time", addMs, "ms");
    Report("thumbnails_ready_time", readySeconds, "s");
    // What the time would be with the cores to itself, the process's processor time spread
    // over them: the figure to read on a machine that others load too.
    Report("thumbnails_processor_time", processor, "s");
    Report("thumbnails_ready_time_on_free_cores",
           processor / std::max(1, QThread::idealThreadCount()), "s");
    Report("event_loop_worst_delay", probe.WorstDelayMs(), "ms");
    Report("event_loop_worst_delay_ended_at", probe.WorstAtSeconds(), "s");
    Report("thumbnail_cache", static_cast<double>(store->CacheBytes()) / (1 << 20), "MiB");
    Report("memory_over_empty_window", static_cast<double>(ResidentKib() - emptyKib) / 1024, "MiB");
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: mosaro-ui-probe FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    mosaro::TMosaroMain window;
    window.resize(1280, 800);
    window.show();
    Settle(1000);

    // The stages, measured in this order on the one window.
    const std::vector<std::function<void()>> Stages = {
        [&] { MeasureThumbnails(window, folder); },
    };
    for (const auto& stage : Stages) {
        stage();
    }
    return 0;
}
