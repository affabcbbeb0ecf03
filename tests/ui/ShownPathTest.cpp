// How a path the window got as text maps back to the bytes of the file it names.

#include "ui/ShownPath.h"

#include "tests/support/ScratchFolder.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace mosaro {
namespace {

TEST(PathBytesTest, FindsTheNamesTheTextWasShownFor) {
    const test::TScratchFolder scratch;
    const std::string root = scratch.Path() + "/";
    for (const char* folder : {"a\xff/b\xfe\xfd", "twin\xff", "twin\xfe", "mark\xef\xbf\xbd"}) {
        std::filesystem::create_directories(root + folder);
    }
    struct TCase {
        std::string Bytes;    // the name as the file system has it
        std::string Expected; // what the text shown for it maps back to
    };
    const TCase cases[] = {
        // Plain names, and a name that truly holds a replacement mark, are their UTF-8.
        {root + "a\xff", root + "a\xff"},
        {root + "mark\xef\xbf\xbd", root + "mark\xef\xbf\xbd"},
        // Every component that is not UTF-8 is found in its folder, also below another.
        {root + "a\xff/b\xfe\xfd", root + "a\xff/b\xfe\xfd"},
        {root + "a\xff/b\xfe\xfd/new.pdf", root + "a\xff/b\xfe\xfd/new.pdf"},
        // Two entries shown alike: neither is guessed, the text stays (and names nothing).
        {root + "twin\xff", root + "twin\xef\xbf\xbd"},
        // Nothing shown so: the text stays.
        {root + "gone\xff", root + "gone\xef\xbf\xbd"},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(PathBytes(PathText(c.Bytes)), c.Expected) << c.Bytes;
    }
}

} // namespace
} // namespace mosaro
