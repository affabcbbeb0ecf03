/*
 * Checks the path, file-type, mask, folder-listing, settings-location, desktop-opening and
 * file-writing helpers, using fixed inputs or real files built in a scratch folder. Environment
 * changes are scoped overrides, so PATH, HOME and XDG_CONFIG_HOME return to their old values at
 * the end of each block. The opener check puts a recording xdg-open script first on PATH and polls
 * for its output, because the opener runs detached. The read-only check forks a child that gives
 * up root, so ordinary permission rules decide the write.
 */
#include "core/MosaroUtils.h"

#include "tests/support/EnvironmentOverride.h"
#include "tests/support/FileContents.h"
#include "tests/support/ScratchFolder.h"

#include <chrono>
#include <filesystem>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace mosaro {
namespace {

using test::ReadText;
using test::TEnvironmentOverride;
using test::TScratchFolder;
using test::WriteText;

// Only the text after the last dot counts as the extension. So "archive.tar.gz" becomes
// "archive.tar.pdf", and a dot in a folder name ("a.b/photo") is ignored. A leading-dot name like
// ".hidden" is all extension, so replacing it leaves "/pics/.pdf".
TEST(MosaroUtils, PathPieces) {
    struct TCase {
        const char* Path;
        const char* Name;
        const char* Folder;
        const char* Extension;
        const char* AsPdf;
    };
    const TCase cases[] = {
        {"/pics/holiday.JPG", "holiday.JPG", "/pics/", ".JPG", "/pics/holiday.pdf"},
        {"/pics/a.b/photo", "photo", "/pics/a.b/", "", "/pics/a.b/photo.pdf"},
        {"/pics/archive.tar.gz", "archive.tar.gz", "/pics/", ".gz", "/pics/archive.tar.pdf"},
        {"/pics/.hidden", ".hidden", "/pics/", ".hidden", "/pics/.pdf"},
        {"/pics/trailing.", "trailing.", "/pics/", ".", "/pics/trailing.pdf"},
        {"x.png", "x.png", "", ".png", "x.pdf"},
        {"/pics/", "", "/pics/", "", "/pics/.pdf"},
        {"", "", "", "", ".pdf"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Path);
        EXPECT_EQ(FileNamePart(c.Path), c.Name);
        EXPECT_EQ(FolderPart(c.Path), c.Folder);
        EXPECT_EQ(FileExtension(c.Path), c.Extension);
        EXPECT_EQ(ReplaceExtension(c.Path, ".pdf"), c.AsPdf);
    }
    // A slash is added only when missing, and an empty path becomes "/".
    EXPECT_EQ(WithTrailingSlash("/pics"), "/pics/");
    EXPECT_EQ(WithTrailingSlash("/pics/"), "/pics/");
    EXPECT_EQ(WithTrailingSlash(""), "/");
}

// The type comes from the final extension alone, compared without case. ".jpe" is refused, and so
// is a trailing space or a dot that sits only in the folder part. ".png" on its own still counts
// as PNG.
TEST(MosaroUtils, ImageTypeByExtension) {
    struct TCase {
        const char* Path;
        bool Jpeg, Png, Bmp;
    };
    const TCase cases[] = {
        {"/p/x.jpg", true, false, false},   {"/p/x.JPEG", true, false, false},
        {"/p/x.JpG", true, false, false},   {"/p/x.png", false, true, false},
        {"/p/x.PNG", false, true, false},   {"/p/x.bmp", false, false, true},
        {"/p/x.Bmp", false, false, true},   {"/p/x.jpe", false, false, false},
        {"/p/x.gif", false, false, false},  {"/p/x.tif", false, false, false},
        {"/p/jpg", false, false, false},    {"/p/x.jpg.txt", false, false, false},
        {"/p.jpg/x", false, false, false},  {"/p/.png", false, true, false},
        {"/p/x.jpg ", false, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Path);
        EXPECT_EQ(IsJpegFile(c.Path), c.Jpeg);
        EXPECT_EQ(IsPngFile(c.Path), c.Png);
        EXPECT_EQ(IsBmpFile(c.Path), c.Bmp);
    }
}

// '*' matches any run, including an empty one or one with dots. So "*.jpg" matches ".jpg", and
// "*.*" matches a name with no dot. '?' needs exactly one character, and case is ignored.
TEST(MosaroUtils, MaskMatching) {
    struct TCase {
        const char* Name;
        const char* Mask;
        bool Matches;
    };
    const TCase cases[] = {
        {"x.jpg", "*.jpg", true},     {"X.JPG", "*.jpg", true},
        {"x.jpeg", "*.jpg", false},   {"x.jpgx", "*.jpg", false},
        {"jpg", "*.jpg", false},      {"a.b.jpg", "*.jpg", true},
        {".jpg", "*.jpg", true},      {"noext", "*.*", true},
        {"noext", "*", true},         {"abc.png", "a?c.png", true},
        {"ac.png", "a?c.png", false}, {"aXXbXXc", "a*b*c", true},
        {"aXXbXX", "a*b*c", false},   {"", "*", true},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(MatchesMask(c.Name, c.Mask), c.Matches) << c.Name << " ~ " << c.Mask;
    }
}

// IsRegularFile follows symlinks, so link.jpg passes and dangling.jpg fails. It refuses folders,
// FIFOs, devices, a file path with a trailing slash, and the empty path.
TEST(MosaroUtils, RegularFilesAndFolderListing) {
    TScratchFolder folder;
    WriteText(folder / "b.jpg", "x");
    WriteText(folder / ".hidden.JPG", "x");
    WriteText(folder / "a.jpeg", "x");
    std::filesystem::create_directory(folder / "sub.jpg");
    WriteText(folder / "sub.jpg/deep.jpg", "x");
    // The FIFO is refused as a regular file yet still listed by name below.
    mkfifo((folder / "pipe.jpg").c_str(), 0600);
    std::filesystem::create_symlink(folder / "b.jpg", folder / "link.jpg");
    std::filesystem::create_symlink(folder / "gone.jpg", folder / "dangling.jpg");

    EXPECT_TRUE(IsRegularFile(folder / "b.jpg"));
    EXPECT_TRUE(IsRegularFile(folder / "link.jpg"));
    EXPECT_FALSE(IsRegularFile(folder / "dangling.jpg"));
    EXPECT_FALSE(IsRegularFile(folder / "sub.jpg"));
    EXPECT_FALSE(IsRegularFile(folder / "pipe.jpg"));
    EXPECT_FALSE(IsRegularFile("/dev/null"));
    EXPECT_FALSE(IsRegularFile(folder / "b.jpg/"));
    EXPECT_FALSE(IsRegularFile(""));
    EXPECT_TRUE(IsDirectory(folder / "sub.jpg"));
    EXPECT_FALSE(IsDirectory(folder / "b.jpg"));

    // Top level only, hidden names included, every kind of entry that matches, byte order.
    EXPECT_EQ(ListFolder(folder.Path(), "*.jpg"),
              (std::vector<std::string>{".hidden.JPG", "b.jpg", "dangling.jpg", "link.jpg",
                                        "pipe.jpg", "sub.jpg"}));
    // A trailing slash on the folder is accepted, and "*.jpeg" does not pick up .jpg names.
    EXPECT_EQ(ListFolder(folder.Path() + "/", "*.jpeg"), (std::vector<std::string>{"a.jpeg"}));
    // A missing folder, or a path naming a file, gives an empty list rather than an error.
    EXPECT_TRUE(ListFolder(folder / "missing", "*").empty());
    EXPECT_TRUE(ListFolder(folder / "b.jpg", "*").empty());
}

TEST(MosaroUtils, SettingsLocation) {
    TScratchFolder folder;
    {
        // With an absolute XDG_CONFIG_HOME the settings live in its program subfolder, and
        // GetSettingsFolder creates that folder.
        TEnvironmentOverride config("XDG_CONFIG_HOME", folder / "cfg");
        EXPECT_EQ(GetSettingsFolder(), folder / "cfg/Mosaro");
        EXPECT_TRUE(std::filesystem::is_directory(folder / "cfg/Mosaro"));
        EXPECT_EQ(GetSettingsFileName(), folder / "cfg/Mosaro/Mosaro.ini");
    }
    // An unset, empty or relative XDG_CONFIG_HOME falls back to HOME/.config. The trailing slash
    // on HOME still gives a single slash in the result.
    for (const std::optional<std::string>& config :
         {std::optional<std::string>(), std::optional<std::string>(""),
          std::optional<std::string>("relative/cfg")}) {
        TEnvironmentOverride xdg("XDG_CONFIG_HOME", config);
        TEnvironmentOverride home("HOME", folder / "home/");
        EXPECT_EQ(GetSettingsFileName(), folder / "home/.config/Mosaro/Mosaro.ini");
        // Finding the file creates nothing: the command-line tool only reads it.
        EXPECT_FALSE(std::filesystem::exists(folder / "home/.config"));
    }
}

// Lookup order: HOME/Documents if it exists, else HOME. A user-dirs.dirs entry wins only when its
// folder exists; $HOME is expanded, the trailing slash dropped, and an absolute path used
// directly.
TEST(MosaroUtils, DocumentsFolder) {
    TScratchFolder folder;
    const std::string home = folder / "home";
    std::filesystem::create_directories(home + "/.config");
    TEnvironmentOverride homeOverride("HOME", home);
    TEnvironmentOverride config("XDG_CONFIG_HOME", std::nullopt);

    EXPECT_EQ(GetDocumentsFolder(), home);
    std::filesystem::create_directory(home + "/Documents");
    EXPECT_EQ(GetDocumentsFolder(), home + "/Documents");

    // user-dirs.dirs names a folder: used when it exists.
    WriteText(home + "/.config/user-dirs.dirs",
              "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
              "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente/\"\n");
    // Dokumente does not exist yet, so the entry is passed over.
    EXPECT_EQ(GetDocumentsFolder(), home + "/Documents");
    std::filesystem::create_directory(home + "/Dokumente");
    EXPECT_EQ(GetDocumentsFolder(), home + "/Dokumente");
    WriteText(home + "/.config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"" + folder.Path() + "\"\n");
    EXPECT_EQ(GetDocumentsFolder(), folder.Path());
}

TEST(MosaroUtils, OpenWithDesktopPassesThePathUnchangedWithoutAShell) {
    TScratchFolder folder;
    const std::string bin = folder / "bin";
    std::filesystem::create_directory(bin);
    const std::string record = folder / "record.txt";
    // The script records the argument count and the first argument. It writes to a .part file and
    // renames it, so the poll below never reads a half-written record.
    WriteText(bin + "/xdg-open", "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" + record +
                                     ".part'\nmv '" + record + ".part' '" + record + "'\n");
    chmod((bin + "/xdg-open").c_str(), 0755);

    // Spaces, quotes, a semicolon and $(...) in the name would run "touch pwned" if the path went
    // through a shell.
    const std::string awkward = folder / "my file $(touch pwned) 'q' \"d\";.pdf";
    {
        TEnvironmentOverride path("PATH", bin + ":/usr/bin:/bin");
        ASSERT_TRUE(OpenWithDesktop(awkward));
    }
    // The opener runs detached: wait for its record to appear.
    for (int i = 0; i < 200 && !std::filesystem::exists(record); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // "1|" shows the path arrived as exactly one argument, byte for byte.
    EXPECT_EQ(ReadText(record), "1|" + awkward);
    EXPECT_FALSE(std::filesystem::exists(folder / "pwned"));

    // A relative name that starts with a dash reaches the opener as a path, not an option.
    std::filesystem::remove(record);
    {
        TEnvironmentOverride path("PATH", bin + ":/usr/bin:/bin");
        ASSERT_TRUE(OpenWithDesktop("--help.pdf"));
    }
    for (int i = 0; i < 200 && !std::filesystem::exists(record); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The leading dash is defused by prefixing "./".
    EXPECT_EQ(ReadText(record), "1|./--help.pdf");

    // With PATH naming a folder that holds no opener, OpenWithDesktop reports failure.
    TEnvironmentOverride path("PATH", folder / "empty");
    EXPECT_FALSE(OpenWithDesktop(awkward));
}

TEST(MosaroUtils, AtomicWrites) {
    TScratchFolder folder;
    const std::string path = folder / "file.txt";
    WriteFileAtomically(path, "one");
    WriteFileAtomically(path, "two");
    EXPECT_EQ(ReadText(path), "two");
    std::filesystem::create_directory(folder / "taken");
    struct TFailure {
        std::string Path;
        std::string Reason;
    };
    // Failures throw EFileError carrying the path and the system error text; what() joins them as
    // "Cannot write <path>: <reason>".
    for (const TFailure& c : {TFailure{folder / "missing/file.txt", "No such file or directory"},
                              TFailure{folder / "taken", "Is a directory"}}) {
        try {
            WriteFileAtomically(c.Path, "x");
            ADD_FAILURE() << c.Path;
        } catch (const EFileError& error) {
            EXPECT_EQ(error.Path(), c.Path);
            EXPECT_EQ(error.Reason(), c.Reason);
            EXPECT_EQ(std::string(error.what()), "Cannot write " + c.Path + ": " + c.Reason);
        }
    }
    // No temporary file is left behind by either the successful or the failed writes.
    EXPECT_EQ(test::FolderNames(folder.Path()), (std::vector<std::string>{"file.txt", "taken"}));

    std::string contents;
    std::string reason;
    EXPECT_EQ(ReadWholeFile(path, contents), TReadFileResult::Ok);
    EXPECT_EQ(contents, "two");
    EXPECT_EQ(ReadWholeFile(folder / "nothing", contents), TReadFileResult::Missing);
    // The reason pointer is optional; it is filled on failure.
    EXPECT_EQ(ReadWholeFile(folder / "taken", contents, &reason), TReadFileResult::Failed);
    EXPECT_EQ(reason, "Is a directory");
    mkfifo((folder / "fifo").c_str(), 0600);
    // A FIFO is refused as not a regular file instead of blocking on a read that has no writer.
    EXPECT_EQ(ReadWholeFile(folder / "fifo", contents, &reason),
              TReadFileResult::Failed); // no hang
    EXPECT_EQ(reason, "not a regular file");
    // A limit refuses a longer file.
    std::vector<std::uint8_t> bytes;
    // The limit is inclusive: the 3-byte file "two" fails with limit 2 and passes with limit 3.
    EXPECT_EQ(ReadWholeFile(path, bytes, &reason, 2), TReadFileResult::TooLarge);
    EXPECT_EQ(reason, "File too large");
    EXPECT_EQ(ReadWholeFile(path, bytes, &reason, 3), TReadFileResult::Ok);
    EXPECT_EQ(bytes.size(), 3U);
}

TEST(MosaroUtils, AReadOnlyFileIsNotReplacedForAnOrdinaryUser) {
    // Settings, project files and PDFs all go through this writer. Renaming over a file
    // needs only the folder's permission; the file's own mode must be respected too. Root
    // may write anything, so the write runs in a child that became an ordinary user.
    TScratchFolder folder;
    // The folder is fully writable, so creating and renaming a file there is allowed. Only the
    // file's read-only mode can stop the replacement.
    std::filesystem::permissions(folder.Path(), std::filesystem::perms::all);
    const std::string path = folder / "Mosaro.ini";
    WriteText(path, "[Output]\nQuality=80\n");
    std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Groups, then gid, then uid are dropped, since after the uid change the gid could no
        // longer be changed. Exit code 2 means privileges could not be dropped and turns into a
        // skip.
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
                               setresuid(65534, 65534, 65534) != 0)) {
            _exit(2);
        }
        try {
            WriteFileAtomically(path, "replaced");
        } catch (const EFileError& error) {
            // Exit 0 means the expected refusal; 3 means a different error; 1 means the write went
            // through.
            _exit(error.Reason() == "Permission denied" ? 0 : 3);
        }
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2) {
        GTEST_SKIP() << "cannot become an ordinary user here";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The refused write leaves the old contents and no stray temporary file.
    EXPECT_EQ(ReadText(path), "[Output]\nQuality=80\n");
    EXPECT_EQ(test::FolderNames(folder.Path()), std::vector<std::string>{"Mosaro.ini"});
}

} // namespace
} // namespace mosaro
