/*
 * Checks that TPdfDocument::SaveToFile writes a complete PDF and that every failure leaves the
 * earlier file and the folder's names exactly as they were. Each test builds a one-page document
 * with a 64 x 64 test image in a fresh scratch folder, saves it, then compares the folder listing
 * and the file bytes. Failures are provoked through process limits and signals (RLIMIT_FSIZE,
 * SIGXFSZ, fork), through special files (a directory, a pipe, a device) and through symbolic
 * links. Several tests change process-wide state such as the umask, the file-size limit or the
 * SIGXFSZ handler, and each restores it before any assertion can leave the test.
 */
#include "pdf/PdfDocument.h"
#include "tests/pdf/PdfTestSupport.h"
#include "tests/support/FileContents.h"
#include "tests/support/ScratchFolder.h"

#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace mosaro {
namespace {

using test::NewTestImage;
using test::ReadText;
using test::TScratchFolder;
using test::WriteText;

// Content that a failed save must leave untouched; the tests compare the file with it byte for
// byte.
const std::string EarlierPdf = "%PDF-1.3\nan earlier file that must survive\n%%EOF\n";

// The size-limit tests rely on this document's saved file being larger than 1000 bytes, which
// FullDiskLeavesTheEarlierFile checks once the limit is lifted.
std::unique_ptr<TPdfDocument> DocumentWithAnImage() {
    auto document = std::make_unique<TPdfDocument>(0);
    document->AddPage();
    document->RegisterXObject(NewTestImage(*document, 64, 64), "Img0");
    document->Canvas().DrawXObject("Img0", 10, 10, 64, 64);
    return document;
}

// Returns only the permission bits; a failed stat leaves the zeroed struct, so a missing file
// reads as mode 0.
mode_t ModeOf(const std::string& path) {
    struct stat info {};
    stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

TEST(PdfSaveToFile, WritesTheWholeFileAndNothingElse) {
    TScratchFolder folder;
    auto document = DocumentWithAnImage();
    // The umask is fixed so the expected mode 0644 does not depend on the environment, and it is
    // restored before the ASSERT can leave the test.
    mode_t previous = umask(022);
    bool saved = document->SaveToFile((folder / "out.pdf"));
    umask(previous);
    ASSERT_TRUE(saved);
    std::string file = ReadText((folder / "out.pdf"));
    EXPECT_EQ(file.substr(0, 9), "%PDF-1.3\n");
    EXPECT_EQ(file.substr(file.size() - 6), "%%EOF\n");
    EXPECT_EQ(ModeOf((folder / "out.pdf")), 0644U);
    // Only out.pdf may remain, with no temporary or backup file beside it.
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"out.pdf"});

    // Replacing a file keeps its permissions; a link is followed to the file it names.
    WriteText((folder / "kept.pdf"), EarlierPdf);
    // Mode 0600 differs from the 0644 a fresh file got above, so finding 0600 afterwards shows the
    // old file's mode was carried over.
    chmod((folder / "kept.pdf").c_str(), 0600);
    ASSERT_EQ(symlink("kept.pdf", (folder / "link.pdf").c_str()), 0);
    // The save through link.pdf must write into kept.pdf and leave link.pdf a link; lstat is used
    // for that check because stat would follow the link.
    ASSERT_TRUE(document->SaveToFile((folder / "link.pdf")));
    EXPECT_EQ(ModeOf((folder / "kept.pdf")), 0600U);
    EXPECT_EQ(ReadText((folder / "kept.pdf")).substr(0, 9), "%PDF-1.3\n");
    struct stat link {};
    ASSERT_EQ(lstat((folder / "link.pdf").c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode));
}

TEST(PdfSaveToFile, FailureLeavesTheEarlierFileAndNoTemporaryFile) {
    TScratchFolder folder;
    auto document = DocumentWithAnImage();
    WriteText((folder / "earlier.pdf"), EarlierPdf);
    // A directory named like a PDF, so a save over it must fail and leave it a directory.
    mkdir((folder / "folder.pdf").c_str(), 0755);
    std::vector<std::string> before = folder.Names();
    // Both listings are sorted before they are compared, so only the set of names matters.
    std::sort(before.begin(), before.end());

    // Four failing saves follow: a missing parent folder, a directory as the target, an empty path
    // and a document with no page; each must return false and leave no stray file.
    EXPECT_FALSE(document->SaveToFile((folder / "missing/out.pdf")));
    EXPECT_FALSE(document->SaveToFile((folder / "folder.pdf")));
    EXPECT_FALSE(document->SaveToFile(""));
    TPdfDocument empty(0); // no page: the save itself fails
    EXPECT_FALSE(empty.SaveToFile((folder / "earlier.pdf")));

    std::vector<std::string> after = folder.Names();
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);
    EXPECT_EQ(ReadText((folder / "earlier.pdf")), EarlierPdf);
    struct stat info {};
    ASSERT_EQ(stat((folder / "folder.pdf").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
}

TEST(PdfSaveToFile, ASaveStoppedFromOutsideLeavesNothingBehind) {
    // The child is ended by the signal of a full file-size limit in the middle of its save,
    // as an interrupt or a kill would end it.
    TScratchFolder folder;
    auto document = DocumentWithAnImage();
    WriteText((folder / "earlier.pdf"), EarlierPdf);
    // The save runs in a forked child so that the signal ends only the child, while the parent
    // inspects what the stopped save left behind.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit limit{};
        // A zero core limit means the signal's default action writes no core file.
        setrlimit(RLIMIT_CORE, &limit);
        limit.rlim_cur = limit.rlim_max = 1000;
        // With at most 1000 bytes per file, a write past that raises SIGXFSZ, and the default
        // action set next makes the signal end the process instead of the write failing.
        setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, SIG_DFL);
        document->SaveToFile((folder / "earlier.pdf"));
        // _exit skips exit handlers and test teardown copied from the parent; reaching it means
        // the save never hit the limit, which the WIFSIGNALED check then reports.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    // No partial file from the stopped save may remain, and the earlier content must be intact.
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"earlier.pdf"});
    EXPECT_EQ(ReadText((folder / "earlier.pdf")), EarlierPdf);
}

TEST(PdfSaveToFile, NeverReplacesWhatIsNotAFile) {
    // Saving over a pipe or a device (a path like /dev/null, or /dev/stdout which links to
    // the terminal) fails and leaves it as it was.
    TScratchFolder folder;
    auto document = DocumentWithAnImage();
    // A named pipe: a plain blocking open for writing would wait for a reader, so the save must
    // refuse it without opening it for writing.
    ASSERT_EQ(mkfifo((folder / "pipe.pdf").c_str(), 0644), 0);
    ASSERT_EQ(symlink("pipe.pdf", (folder / "to-pipe.pdf").c_str()), 0);
    // mknod of a character device needs privilege and may be refused, so the device case runs only
    // when the node was made.
    const bool device = mknod((folder / "null.pdf").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    EXPECT_FALSE(document->SaveToFile((folder / "pipe.pdf")));
    EXPECT_FALSE(document->SaveToFile((folder / "to-pipe.pdf")));
    struct stat info {};
    ASSERT_EQ(stat((folder / "pipe.pdf").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    if (device) {
        EXPECT_FALSE(document->SaveToFile((folder / "null.pdf")));
        ASSERT_EQ(stat((folder / "null.pdf").c_str(), &info), 0);
        EXPECT_TRUE(S_ISCHR(info.st_mode));
    }
    std::vector<std::string> names = folder.Names();
    // Only pipe.pdf, to-pipe.pdf and, when made, null.pdf may be listed, with no temporary file
    // from the refused saves.
    EXPECT_EQ(names.size(), device ? 3U : 2U);
}

TEST(PdfSaveToFile, FullDiskLeavesTheEarlierFile) {
    // A file size limit makes writes fail as a full disk would (root ignores permissions).
    TScratchFolder folder;
    auto document = DocumentWithAnImage();
    WriteText((folder / "earlier.pdf"), EarlierPdf);
    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    // Ignoring SIGXFSZ turns an over-limit write into an error return instead of ending the test
    // process.
    auto* previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    // Only the soft limit is lowered, so the hard limit still allows the previous limit to be set
    // back.
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool saved = document->SaveToFile((folder / "earlier.pdf"));
    // The limit and the handler are restored before any expectation, so later saves and the test
    // runner's own output are not cut short.
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadText((folder / "earlier.pdf")), EarlierPdf);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"earlier.pdf"});
    // With room again the same document saves.
    EXPECT_TRUE(document->SaveToFile((folder / "earlier.pdf")));
    // A file of more than 1000 bytes shows this save needed the room the limit had denied.
    EXPECT_GT(ReadText((folder / "earlier.pdf")).size(), 1000U);
}

TEST(PdfSaveToFile, ALinkInASharedFolderOwnedBySomeoneElseIsNotFollowed) {
    // The rule is about owners: only root can give a link to another user.
    if (geteuid() != 0) {
        GTEST_SKIP() << "making a link owned by another user needs root";
    }
    // Two owners distinct from root and from each other; numeric ids serve for chown whether or
    // not any account uses them.
    constexpr uid_t FolderOwner = 65533;
    constexpr uid_t Stranger = 65534;
    TScratchFolder folder;
    auto document = DocumentWithAnImage();
    const std::string shared = folder / "shared";
    const std::string victim = folder / "victim.pdf";
    const std::string link = shared + "/out.pdf";
    ASSERT_EQ(mkdir(shared.c_str(), 0755), 0);
    ASSERT_EQ(chown(shared.c_str(), FolderOwner, FolderOwner), 0);
    // out.pdf in the shared folder points to victim.pdf in the user's own folder; each case
    // decides whether a save through it may reach victim.pdf.
    ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
    // A link of the user's own that leads to the stranger's link, and the stranger's link to
    // a folder as a folder of the path.
    const std::string own = folder / "own.pdf";
    ASSERT_EQ(symlink(link.c_str(), own.c_str()), 0);
    const std::string throughFolder = shared + "/folder/victim.pdf";
    // shared/folder links back to the scratch folder, so shared/folder/victim.pdf reaches the
    // victim through a link used as a folder of the path.
    ASSERT_EQ(symlink(folder.Path().c_str(), (shared + "/folder").c_str()), 0);
    struct TCase {
        const char* Name;
        mode_t FolderMode;
        uid_t LinkOwner;
        bool Followed;
    };
    // Only the first case combines a sticky folder, write access for all and a link owned by
    // neither the folder's owner nor the user; in every other case the link is followed.
    const TCase cases[] = {
        {"shared like /tmp, the link a stranger's", 01777, Stranger, false},
        {"shared, the link the folder owner's", 01777, FolderOwner, true},
        {"shared, the link the user's", 01777, 0, true},
        {"not sticky", 0777, Stranger, true},
        {"sticky but not writable by all", 01775, Stranger, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_EQ(chmod(shared.c_str(), c.FolderMode), 0);
        // lchown changes the links themselves, not their targets; the file link and the folder
        // link get the same owner in each round.
        ASSERT_EQ(lchown(link.c_str(), c.LinkOwner, c.LinkOwner), 0);
        ASSERT_EQ(lchown((shared + "/folder").c_str(), c.LinkOwner, c.LinkOwner), 0);
        for (const std::string& path : {link, own, throughFolder}) {
            SCOPED_TRACE(path);
            // The victim is rewritten before each path so every save starts from EarlierPdf.
            WriteText(victim, EarlierPdf);
            std::string failure;
            EXPECT_EQ(document->SaveToFile(path, &failure), c.Followed) << failure;
            if (c.Followed) {
                EXPECT_EQ(ReadText(victim).substr(0, 9), "%PDF-1.3\n");
            } else {
                EXPECT_EQ(ReadText(victim), EarlierPdf);
                // A refused link must be reported through the failure text, which has to mention a
                // symbolic link.
                EXPECT_NE(failure.find("symbolic link"), std::string::npos) << failure;
            }
        }
    }
}

} // namespace
} // namespace mosaro
