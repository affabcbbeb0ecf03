// Opens the main window on a folder, selects its images in turn and prints the time from each
// selection to the preview's page painted with that image, one line per image in
// milliseconds, then the median and the worst. Run by bench/ui/preview.sh on a virtual X
// server.
//   mosaro-preview-bench FOLDER [SELECTIONS]

#include "ui/FilesListView.h"
#include "ui/MosaroMain.h"
#include "ui/PagePreview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: mosaro-preview-bench FOLDER [SELECTIONS]\n");
        return 2;
    }
    mosaro::TMosaroMain window;
    window.show();
    window.OpenPaths({QString::fromLocal8Bit(argv[1])});
    const int rows = window.FilesList()->model()->rowCount();
    const int selections = argc > 2 ? std::min(rows, std::atoi(argv[2])) : rows;
    if (selections < 2) {
        std::fprintf(stderr, "mosaro-preview-bench: the folder holds fewer than 2 images\n");
        return 1;
    }
    // Let the window settle (shown, laid out, first paint) before the clock starts.
    QEventLoop settle;
    QTimer::singleShot(1000, &settle, &QEventLoop::quit);
    settle.exec();

    mosaro::TPagePreview* preview = window.PagePreview();
    std::vector<double> times;
    for (int row = 0; row < selections; ++row) {
        QEventLoop painted;
        const auto connection = QObject::connect(preview, &mosaro::TPagePreview::PicturePainted,
                                                 &painted, &QEventLoop::quit);
        QTimer::singleShot(10000, &painted, &QEventLoop::quit);
        QElapsedTimer clock;
        clock.start();
        window.FilesList()->SelectRow(row);
        painted.exec();
        const double milliseconds = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        QObject::disconnect(connection);
        if (!preview->PaintedPictureInPoints()) {
            std::fprintf(stderr, "mosaro-preview-bench: row %d was not painted with its picture\n",
                         row);
            return 1;
        }
        times.push_back(milliseconds);
        std::printf("%3d  %7.1f ms\n", row, milliseconds);
    }
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    std::printf("selection to page painted over %zu images: median %.1f ms, worst %.1f ms\n",
                times.size(), median, sorted.back());
    return 0;
}
