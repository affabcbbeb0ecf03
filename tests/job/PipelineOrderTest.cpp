// The pipeline hands results back in list order even when later images finish first. The
// first image is held until the others are done, so the reordering happens on every run.

#include "core/ImagePipeline.h"

#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <vector>

namespace mosaro {
namespace {

TEST(ImagePipeline, HandsResultsBackInListOrderWhateverOrderTheyFinish) {
    const std::vector<std::string> paths = {"first", "second", "third", "fourth", "fifth"};
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::string> finished;
    const auto prepare = [&](const std::string& path, TMemoryBudget& /*budget*/) {
        std::unique_lock<std::mutex> guard(lock);
        if (path == "first") {
            // Held until the two images behind it are ready.
            changed.wait(guard, [&] { return finished.size() >= 2; });
        }
        finished.push_back(path);
        changed.notify_all();
        TPreparedSource source;
        source.State = TPreparedSource::TState::Unreadable;
        source.Reason = path;
        return source;
    };
    std::vector<std::string> taken;
    {
        TImagePipeline pipeline(paths, 3, prepare);
        for (std::size_t i = 0; i < paths.size(); ++i) {
            taken.push_back(pipeline.Take().Reason);
        }
    }
    EXPECT_EQ(taken, paths);
    ASSERT_EQ(finished.size(), paths.size());
    EXPECT_NE(finished.front(), "first") << "the later images did not finish first";
}

TEST(ImagePipeline, OneWorkerPreparesOnTheTakingThread) {
    const std::vector<std::string> paths = {"a", "b"};
    std::vector<std::string> prepared;
    TImagePipeline pipeline(paths, 1, [&](const std::string& path, TMemoryBudget& /*budget*/) {
        prepared.push_back(path); // no lock needed: nothing but the taker runs it
        return TPreparedSource{};
    });
    EXPECT_TRUE(prepared.empty()) << "prepared before anything was taken";
    pipeline.Take();
    EXPECT_EQ(prepared, std::vector<std::string>{"a"});
}

} // namespace
} // namespace mosaro
