// The worker that runs conversion jobs for the window: what it reports reaches the window's
// thread in order, and a job it gave up on (StopAndWait) never reports. Needs neither widgets
// nor a display, so it also runs under ThreadSanitizer (with GoogleTest, whose runner starts
// no thread of its own).

#include "ui/ConversionRunner.h"

#include "tests/support/ImageFiles.h"
#include "tests/support/ScratchFolder.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace mosaro {
namespace {

TConversionOptions OptionsWritingTo(const std::string& folder) {
    TConversionOptions options;
    options.OutputFolder = folder;
    options.OpenResult = false;
    return options;
}

TEST(ConversionRunnerTest, ProgressArrivesBeforeTheEndOfItsJob) {
    test::TScratchFolder scratch;
    std::vector<std::string> photos;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
        photos.push_back(scratch.Join(std::string("in/") + name));
        test::WriteSolidJpeg(photos.back(), 40, 30, test::Red);
    }
    const std::string out = scratch / "out";
    std::filesystem::create_directories(out);
    TConversionRunner runner;
    std::vector<int> progress;
    QStringList files;
    bool runningAtTheEnd = true;
    TConversionOutcome outcome;
    QObject::connect(&runner, &TConversionRunner::ProgressChanged,
                     [&](int percent) { progress.push_back(percent); });
    QObject::connect(&runner, &TConversionRunner::CurrentFileChanged,
                     [&](const QString& path) { files << path; });
    QObject::connect(&runner, &TConversionRunner::Finished, [&](const TConversionOutcome& done) {
        runningAtTheEnd = runner.Running();
        outcome = done;
    });
    QSignalSpy finished(&runner, &TConversionRunner::Finished);

    ASSERT_TRUE(runner.Start(photos, "out.pdf", OptionsWritingTo(out)));
    EXPECT_TRUE(runner.Running());
    EXPECT_FALSE(runner.Start(photos, "again.pdf", OptionsWritingTo(out)));
    ASSERT_TRUE(finished.wait(60000));

    EXPECT_FALSE(runningAtTheEnd);
    EXPECT_FALSE(outcome.Failed) << outcome.ErrorMessage;
    EXPECT_EQ(outcome.Result.PagesWritten, 3U);
    EXPECT_EQ(files,
              QStringList({QString::fromStdString(photos[0]), QString::fromStdString(photos[1]),
                           QString::fromStdString(photos[2])}));
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 100);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_TRUE(std::filesystem::exists(scratch / "out/out.pdf"));
}

TEST(ConversionRunnerTest, AJobGivenUpOnNeverReports) {
    test::TScratchFolder scratch;
    const std::string notAFolder = scratch / "plain file";
    std::ofstream(notAFolder) << "x";
    const std::string photo = scratch.Join("in/a.jpg");
    test::WriteSolidJpeg(photo, 40, 30, test::Red);
    TConversionRunner runner;
    std::vector<TConversionOutcome> ends;
    QObject::connect(&runner, &TConversionRunner::Finished,
                     [&](const TConversionOutcome& done) { ends.push_back(done); });
    QSignalSpy finished(&runner, &TConversionRunner::Finished);

    // StopAndWait returns once the worker is gone, so the first job's end has been queued by
    // then: the guard alone keeps it from being reported, now or during the next job.
    ASSERT_TRUE(runner.Start({}, "first.pdf", OptionsWritingTo(scratch.Path())));
    runner.StopAndWait();
    EXPECT_FALSE(runner.Running());
    QCoreApplication::processEvents();
    EXPECT_TRUE(ends.empty());

    // The second job cannot write its document; its end is the one reported.
    ASSERT_TRUE(runner.Start({photo}, "second.pdf", OptionsWritingTo(notAFolder)));
    ASSERT_TRUE(finished.wait(60000));
    QCoreApplication::processEvents();
    ASSERT_EQ(ends.size(), 1U);
    EXPECT_TRUE(ends[0].Failed);
    EXPECT_NE(ends[0].ErrorMessage.find("second.pdf"), std::string::npos) << ends[0].ErrorMessage;
}

} // namespace
} // namespace mosaro

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const QCoreApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
