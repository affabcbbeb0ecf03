#pragma once

#include "codec/GdiPlusPicture.h"
#include "core/MemoryBudget.h"
#include "core/PreparationRules.h"
#include "ocr/TextRecogniser.h"
#include "pdf/PdfImage.h"

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mosaro {

class TFileSource;
class TPdfSpool;

// The words read on a page's upright picture of Width x Height pixels, or why they could not
// be read (the page then has no text). Empty unless its text was asked for.
struct TPageWords {
    std::vector<TRecognisedWord> Words;
    int Width = 0;
    int Height = 0;
    std::string Failure;
};

// A page of a file beyond its first (a TIFF file's later pages).
struct TPreparedPage {
    TPreparedImage Image;
    // How the page is turned to be shown upright (1 when not asked for or untagged).
    int Orientation = 1;
    // When its text was asked for: the words read on it.
    TPageWords Text;
};

// What one listed path turned out to be once read.
struct TPreparedSource {
    enum class TState { NoFile, Unreadable, Ready };
    TState State = TState::NoFile;
    // Unreadable: why ("not a readable image", "Permission denied").
    std::string Reason;
    // Ready: the image, its content waiting in the spool or its source file.
    TPreparedImage Image;
    // Ready: how the photo is turned to be shown upright (1 when not asked for or untagged).
    int Orientation = 1;
    // Ready, when its text was asked for: the words read on the first page.
    TPageWords Text;
    // Ready: the pages after the first of a file with several, in order.
    std::vector<TPreparedPage> MorePages;
};

// Why a file that is there cannot make a page, when nothing more precise is known.
inline constexpr const char* NotAReadableImage = "not a readable image";
// Why a picture is unreadable when memory ran out while it was read.
inline constexpr const char* NotEnoughMemory = "not enough memory to read it";

// Which way PrepareSource reads a file, from its name (a JPEG name or not), what its first
// bytes say it is, and the job's JPEG quality (0 embeds JPEG files unchanged). Each way has
// its own verdict on whether the file can be read.
enum class TSourceRoute {
    // Embedded unchanged: PrepareJpegFile's structure check decides.
    JpegAsIs,
    // Every page of a TIFF file: PrepareTiffPages decides.
    TiffPages,
    // A PNG: CheckPngCopy decides; one it does not copy is decoded and must decode.
    PngCopy,
    // The picture must decode.
    Decode,
};
TSourceRoute ChooseSourceRoute(bool jpegName, TPictureFormat content, int jpegQuality);

// The first step of reading a listed file: opens it and reads what its first bytes say it
// holds, leaving the file at its start. False when the path is no regular file (verdict stays
// NoFile) or cannot be opened or read (verdict Unreadable, with the system's reason when there
// is one); verdict and reason are set to Unreadable, "not a readable image" before opening.
bool OpenListedFile(const std::string& path, TFileSource& file, TPictureFormat& content,
                    TPreparedSource::TState& verdict, std::string& reason);

// Reads one listed path and makes it ready for a page, by the rules: a path that is no
// regular file is NoFile; an unreadable one says why, as precisely as the decoder that refused
// it knows (TPictureRefusal), else "not a readable image"; a JPEG file to embed unchanged
// (JpegQuality 0) must pass the structure check; any other picture must decode. A PNG whose
// compressed data a document can take as it is (see CheckPngCopy) is copied after a full check
// instead of being decoded, unless it stands under a JPEG name to be re-encoded; a damaged one
// is unreadable. A PNG or bitmap saved under a JPEG name has no JPEG bytes to embed; it is
// decoded as the picture its content says. A TIFF file gives all its pages (PrepareTiffPages).
// A picture its file coded lossily (HEIC/HEIF, lossy WebP) becomes JPEG content at
// LossyPictureQuality unless the rules keep it lossless. With ReadOrientation the Exif
// orientation of a ready image is read too. A picture whose format gives its rows one at a time
// (OpenPictureRows) is prepared as they are decoded, never held whole. With a budget, a picture
// to decode first reserves what its header says it will need (DecodingBytes, or StreamingBytes
// for one taken row by row) and holds it until it is prepared. Runs on any thread.
TPreparedSource PrepareSource(const std::string& path, const TPreparationRules& rules,
                              TPdfSpool& spool, TMemoryBudget* budget = nullptr);

// What decoding and preparing a picture of this many pixels may hold at once: its BGRA pixels
// and as much again for the samples packed from them.
std::uint64_t DecodingBytes(std::uint64_t pixels);
// The same for a picture prepared row by row: at most one byte per pixel held while it may
// still be grey or of a palette, and its compressed samples (at worst three bytes per pixel).
std::uint64_t StreamingBytes(std::uint64_t pixels);

// The pixels of the largest page a ready source holds (its first and every later one): what
// reading its pages one after another needs at once.
std::uint64_t LargestPagePixels(const TPreparedSource& source);

// The number of worker threads for a job: the option, or one per core when it is 0.
unsigned WorkerCount(unsigned option);

// Prepares the images of a list on worker threads, a bounded number ahead of the one who
// takes the results in list order, so memory holds only the images in flight. With one
// worker everything runs on the taking thread. The workers share one memory budget, so that
// more workers hold more pictures only while those fit in it together.
class TImagePipeline {
public:
    // What makes one path ready, within the pipeline's budget; called on the worker threads.
    using TPreparer =
        std::function<TPreparedSource(const std::string& path, TMemoryBudget& budget)>;

    // Each path is made ready by PrepareSource, within the budget's bytes.
    TImagePipeline(const std::vector<std::string>& paths, const TPreparationRules& rules,
                   unsigned workers, TPdfSpool& spool,
                   std::uint64_t budgetBytes = TMemoryBudget::DefaultBytes);
    TImagePipeline(const std::vector<std::string>& paths, unsigned workers, TPreparer prepare,
                   std::uint64_t budgetBytes = TMemoryBudget::DefaultBytes);
    TImagePipeline(const TImagePipeline&) = delete;
    TImagePipeline& operator=(const TImagePipeline&) = delete;
    // Lets the workers finish the image each is on, and waits for them.
    ~TImagePipeline();

    // The next path's result, in list order; waits until it is ready. Raises what preparing
    // it raised.
    TPreparedSource Take();

    const TMemoryBudget& Budget() const { return FBudget; }

private:
    struct TDone {
        TPreparedSource Source;
        std::exception_ptr Error;
    };
    void Work();

    // Before Prepare, which may refer to it.
    TMemoryBudget FBudget;
    const std::vector<std::string>& Paths;
    const TPreparer Prepare;
    std::size_t Window = 1;
    std::mutex Lock;
    std::condition_variable Finished;
    std::condition_variable Room;
    std::map<std::size_t, TDone> Results;
    std::size_t NextToStart = 0;
    std::size_t NextToTake = 0;
    bool Stopping = false;
    std::vector<std::thread> Threads;
};

} // namespace mosaro
