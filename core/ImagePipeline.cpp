/*
 * Turns one listed path into a prepared page source and runs that preparation for a whole list on
 * worker threads. PrepareSource opens the file with OpenListedFile, picks a route with
 * ChooseSourceRoute, and then embeds a JPEG unchanged, splits a TIFF into pages, copies or Group 4
 * codes a PNG, streams rows, or decodes the whole picture. Large decodes first reserve bytes from
 * a shared TMemoryBudget. TImagePipeline hands out indices under one mutex and keeps finished
 * results in a map keyed by index. Take hands them out in list order, and the window keeps workers
 * from running too far ahead of it.
 */
#include "core/ImagePipeline.h"

#include "base/FileIO.h"
#include "base/FileSource.h"
#include "codec/ClaimedSize.h"
#include "codec/ExifReader.h"
#include "codec/GdiPlusPicture.h"
#include "codec/Group4Encoder.h"
#include "codec/JpegImage.h"
#include "codec/PictureRefusal.h"
#include "codec/PngCopy.h"
#include "codec/RowSource.h"
#include "core/MosaroUtils.h"
#include "core/PreparationRules.h"
#include "core/TiffPages.h"
#include "pdf/PdfSpool.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>
#include <optional>
#include <system_error>
#include <utility>

namespace mosaro {

namespace {

// A PNG's checked pixel data, already in the spool, with the PNG predictor.
TPreparedImage PngCopied(const TPngCopyInfo& info, TSpoolWriter& idat) {
    // The PNG's own compressed stream becomes the content, so a reader applies the PNG predictor
    // to inflate it.
    TPreparedImage prepared;
    prepared.Kind = TPreparedImage::TKind::Samples;
    prepared.Width = info.Width;
    prepared.Height = info.Height;
    // Three colours give RGB; any other count, including a palette picture's one index, is grey
    // here, with Palette carrying any colours.
    prepared.ColourSpace = info.Colours == 3 ? "DeviceRGB" : "DeviceGray";
    prepared.Palette = info.Palette;
    prepared.BitsPerComponent = info.BitsPerComponent;
    prepared.Encoding = TPreparedImage::TEncoding::FlatePng;
    prepared.ResolutionX = info.ResolutionX;
    prepared.ResolutionY = info.ResolutionY;
    // Finishing the writer keeps what was spooled as this image's content instead of giving it
    // back.
    prepared.Content = idat.Finish();
    return prepared;
}

// Whether a one-bit picture shows black and white, and whether its zero bits are white.
bool IsBilevel(const TPngCopyInfo& info, bool& zeroIsWhite) {
    // Without the one-bit rows from the copy check there is nothing to code as Group 4.
    if (info.OneBitRows.empty()) {
        return false;
    }
    // A one-bit picture without a palette is plain grey, where a zero bit is black.
    zeroIsWhite = false;
    if (info.Palette.empty()) {
        return true;
    }
    // True when the palette holds the entry's three bytes and all equal value; entry 1 needs at
    // least 6 bytes.
    const auto entryIs = [&](std::size_t entry, std::uint8_t value) {
        return info.Palette.size() >= entry * 3 + 3 && info.Palette[entry * 3] == value &&
               info.Palette[entry * 3 + 1] == value && info.Palette[entry * 3 + 2] == value;
    };
    // Only pure white and black palettes count; a palette of 0 white and 1 black sets zeroIsWhite,
    // and one of 0 black and 1 white does not.
    zeroIsWhite = entryIs(0, 255) && entryIs(1, 0);
    return zeroIsWhite || (entryIs(0, 0) && entryIs(1, 255));
}

// A black-and-white PNG in CCITT Group 4, when that is smaller than the size given (its own
// compressed data); the rows come from the copy check, so the file is not decoded again.
std::optional<TPreparedImage> SmallerInGroup4(TPngCopyInfo& info, std::int64_t size,
                                              TPdfSpool& spool) {
    bool zeroIsWhite = false;
    if (!IsBilevel(info, zeroIsWhite)) {
        return std::nullopt;
    }
    std::vector<std::uint8_t>& rows = info.OneBitRows;
    // Inverting gives the row convention of a plain one-bit grey picture; the rows are changed
    // inside info, which the PngCopied fallback does not read.
    if (zeroIsWhite) {
        for (std::uint8_t& byte : rows) {
            byte = static_cast<std::uint8_t>(~byte);
        }
    }
    // Rows are padded to whole bytes: a width of 10 gives 2 bytes per row.
    const std::size_t rowBytes = (static_cast<std::size_t>(info.Width) + 7) / 8;
    std::vector<std::uint8_t> coded;
    // Group 4 is kept only when strictly smaller than the PNG's data; an equal size keeps the PNG
    // copy.
    if (!EncodeGroup4(rows.data(), rowBytes, info.Width, info.Height, coded) ||
        static_cast<std::int64_t>(coded.size()) >= size) {
        return std::nullopt;
    }
    TPreparedImage prepared;
    prepared.Kind = TPreparedImage::TKind::Samples;
    prepared.Width = info.Width;
    prepared.Height = info.Height;
    prepared.ColourSpace = "DeviceGray";
    prepared.BitsPerComponent = 1;
    prepared.Encoding = TPreparedImage::TEncoding::CcittG4;
    prepared.BlackIs1 = false;
    prepared.ResolutionX = info.ResolutionX;
    prepared.ResolutionY = info.ResolutionY;
    // The coded bytes are appended to the spool, and the content refers to them by offset and
    // length.
    const std::int64_t offset = spool.Append(coded.data(), coded.size());
    prepared.Content =
        std::make_unique<TSpooledContent>(spool, offset, static_cast<std::int64_t>(coded.size()));
    return prepared;
}

} // namespace

// Examples: a .jpg name holding JPEG or unrecognised bytes at quality 0 is embedded as is; a TIFF
// goes to TiffPages under any name; a PNG under a .jpg name goes to PngCopy at quality 0 but is
// decoded at quality 75.
TSourceRoute ChooseSourceRoute(bool jpegName, TPictureFormat content, int jpegQuality) {
    const bool otherContent = content != TPictureFormat::None && content != TPictureFormat::Jpeg;
    if (jpegName && jpegQuality == 0 && !otherContent) {
        return TSourceRoute::JpegAsIs;
    }
    if (content == TPictureFormat::Tiff) {
        return TSourceRoute::TiffPages;
    }
    // A PNG under a JPEG name that is re-encoded as JPEG stays so.
    if (content == TPictureFormat::Png && !(jpegName && jpegQuality != 0)) {
        return TSourceRoute::PngCopy;
    }
    return TSourceRoute::Decode;
}

// Eight bytes per pixel, four for BGRA and four again: a 1000 by 1000 picture reserves 8,000,000
// bytes.
std::uint64_t DecodingBytes(std::uint64_t pixels) {
    return pixels * 8;
}

// Four bytes per pixel, one held sample plus at most three compressed: 1000 by 1000 reserves
// 4,000,000.
std::uint64_t StreamingBytes(std::uint64_t pixels) {
    return pixels * 4;
}

std::uint64_t LargestPagePixels(const TPreparedSource& source) {
    // Negative sizes count as zero, so an unset or bad image adds no pixels.
    const auto pixels = [](const TPreparedImage& image) {
        return static_cast<std::uint64_t>(std::max(image.Width, 0)) *
               static_cast<std::uint64_t>(std::max(image.Height, 0));
    };
    std::uint64_t largest = pixels(source.Image);
    for (const TPreparedPage& page : source.MorePages) {
        largest = std::max(largest, pixels(page.Image));
    }
    return largest;
}

bool OpenListedFile(const std::string& path, TFileSource& file, TPictureFormat& content,
                    TPreparedSource::TState& verdict, std::string& reason) {
    // A missing path or a folder returns before verdict is touched, leaving the caller's NoFile.
    if (!IsRegularFile(path)) {
        return false;
    }
    // Set before opening, so every failure from here on reports the file as unreadable.
    verdict = TPreparedSource::TState::Unreadable;
    reason = NotAReadableImage;
    // A file that exists but cannot be opened or read (permissions, I/O error) is an
    // unreadable image like any other: the rest of the list is still converted.
    if (!file.Open(path)) {
        // An EINVAL open error keeps the generic reason; any other error number gives the system's
        // text.
        if (file.OpenError() != EINVAL) {
            reason = SystemReason(file.OpenError());
        }
        return false;
    }
    // The buffer is zeroed, and got may be smaller for a short file, so detection sees only the
    // bytes actually read.
    std::uint8_t start[PictureSignatureBytes] = {};
    const std::size_t got = ReadFully(file, start, sizeof start);
    if (file.ReadError() != 0) {
        reason = SystemReason(file.ReadError());
        return false;
    }
    // Rewinding lets whichever reader the route picks start at the file's first byte.
    file.Seek(0);
    content = DetectPictureFormat(start, got);
    return true;
}

namespace {

TPreparedSource ReadSource(const std::string& path, const TPreparationRules& rules,
                           TPdfSpool& spool, TMemoryBudget* budget) {
    const int jpegQuality = rules.JpegQuality;
    const bool readOrientation = rules.ReadOrientation;
    TPreparedSource result;
    try {
        TFileSource file;
        TPictureFormat content = TPictureFormat::None;
        if (!OpenListedFile(path, file, content, result.State, result.Reason)) {
            return result;
        }
        // True for a recognised format other than JPEG; later it picks the general decoder for a
        // non-JPEG body under a JPEG name.
        const bool otherContent =
            content != TPictureFormat::None && content != TPictureFormat::Jpeg;
        const bool jpegName = IsJpegFile(path);
        const TSourceRoute route = ChooseSourceRoute(jpegName, content, jpegQuality);
        if (route == TSourceRoute::JpegAsIs) {
            // A failed structure check without a read error keeps the generic reason set by
            // OpenListedFile.
            if (PrepareJpegFile(file, result.Image)) {
                result.State = TPreparedSource::TState::Ready;
                if (readOrientation) {
                    result.Orientation = ReadExifInfo(file).Orientation;
                }
            } else if (file.ReadError() != 0) {
                result.Reason = SystemReason(file.ReadError());
            }
            return result;
        }
        if (route == TSourceRoute::TiffPages) {
            // The pages are decoded one at a time: the largest is what the file needs at once.
            TMemoryBudget::TReservation reserved;
            if (budget != nullptr) {
                // The reservation is held for the rest of this branch, while the pages are
                // prepared.
                reserved = budget->Reserve(DecodingBytes(ReadClaimedSize(file).Pixels()));
            }
            std::vector<TPreparedPage> pages;
            if (PrepareTiffPages(file, spool, readOrientation, pages)) {
                // A successful PrepareTiffPages is relied on to give at least one page; the first
                // becomes the source's own image.
                result.Image = std::move(pages.front().Image);
                result.Orientation = pages.front().Orientation;
                result.MorePages.assign(std::make_move_iterator(pages.begin() + 1),
                                        std::make_move_iterator(pages.end()));
                result.State = TPreparedSource::TState::Ready;
            } else if (file.ReadError() != 0) {
                result.Reason = SystemReason(file.ReadError());
            }
            return result;
        }
        // A PNG that would become samples keeps its own compressed data where it can.
        if (route == TSourceRoute::PngCopy) {
            // The data goes to the spool as it is read; it is given back unless copied.
            TSpoolWriter idat(spool);
            TPngCopyInfo info;
            const TPngCopyCheck check = CheckPngCopy(file, idat, info);
            // A read error is reported before the check's own verdict, so the system's reason
            // wins.
            if (file.ReadError() != 0) {
                result.Reason = SystemReason(file.ReadError());
                return result;
            }
            // A damaged PNG is unreadable with the generic reason and is not decoded.
            if (check == TPngCopyCheck::Damaged) {
                return result;
            }
            if (check == TPngCopyCheck::Copyable) {
                // Orientation is read while the file is still open, since the Exif reader works on
                // the same file.
                if (readOrientation) {
                    result.Orientation = ReadExifInfo(file).Orientation;
                }
                // The PNG's spooled data size is the limit Group 4 must beat.
                std::optional<TPreparedImage> coded = SmallerInGroup4(info, idat.Size(), spool);
                file.Close();
                // When Group 4 wins, idat is never finished, so its spooled PNG data is given
                // back.
                result.Image = coded ? std::move(*coded) : PngCopied(info, idat);
                result.State = TPreparedSource::TState::Ready;
                return result;
            }
            // A PNG the check neither copies nor rejects is rewound and goes on to be decoded.
            file.Seek(0);
        }
        // A picture whose format gives its rows one at a time is prepared as they come; only
        // what its smallest form needs is held.
        const bool asJpeg = jpegName && jpegQuality != 0;
        // A null row source means the format cannot stream, and the whole-picture decoder below is
        // used.
        if (std::unique_ptr<TRowSource> rows = OpenPictureRows(file)) {
            TMemoryBudget::TReservation reserved;
            if (budget != nullptr) {
                reserved = budget->Reserve(StreamingBytes(
                    std::uint64_t(rows->Width()) * static_cast<std::uint64_t>(rows->Height())));
            }
            // A preparation that reports success still fails when the file reports a failure
            // during reading.
            if (!PreparePictureRows(*rows, asJpeg ? jpegQuality : 0, spool, result.Image) ||
                file.Failed()) {
                // A partly prepared image is dropped so a failed source carries no content.
                result.Image = TPreparedImage{};
                if (file.ReadError() != 0) {
                    result.Reason = SystemReason(file.ReadError());
                }
                return result;
            }
            // The row source is released before the Exif reader uses the file.
            rows.reset();
            if (readOrientation) {
                result.Orientation = ReadExifInfo(file).Orientation;
            }
            result.State = TPreparedSource::TState::Ready;
            return result;
        }
        // Trying a row source may have read bytes, so the file is rewound before decoding.
        file.Seek(0);
        std::unique_ptr<TGdiPlusPicture> picture;
        // A JPEG name gets the JPEG decoder when re-encoding or when the body is JPEG or
        // unrecognised; a PNG under a .jpg name at quality 0 gets the general decoder.
        if (jpegName && (jpegQuality != 0 || !otherContent)) {
            picture = std::make_unique<TJpegImage>();
        } else {
            picture = std::make_unique<TGdiPlusPicture>();
        }
        // What the picture will hold is reserved before it is decoded, until it is prepared.
        TMemoryBudget::TReservation reserved;
        if (budget != nullptr) {
            reserved = budget->Reserve(DecodingBytes(ReadClaimedSize(file).Pixels()));
        }
        // The one open file serves the decoder and the Exif reader alike.
        picture->LoadFromFile(file);
        // An empty or zero-sized decode leaves the verdict Unreadable with the generic reason.
        if (picture->Empty() || picture->Width() <= 0 || picture->Height() <= 0) {
            return result;
        }
        if (readOrientation) {
            result.Orientation = ReadExifInfo(file).Orientation;
        }
        // The file is closed once the decoder and the Exif reader are done with it, before the
        // slower preparation.
        file.Close();
        // A photo its file coded lossily is written as JPEG, as JPEG files are; should that
        // fail, it is kept lossless.
        if (rules.LossyAsJpeg && picture->Pixels().LossySource &&
            PrepareDecodedAsJpeg(picture->Pixels(), LossyPictureQuality(rules), spool,
                                 result.Image)) {
            result.State = TPreparedSource::TState::Ready;
            return result;
        }
        // Reached as well when JPEG preparation of a lossy picture failed, so that picture is kept
        // lossless.
        result.Image = PreparePicture(std::move(picture), jpegQuality, true, spool);
        result.State = TPreparedSource::TState::Ready;
    } catch (const std::bad_alloc&) {
        // Memory running out for one large picture makes that picture unreadable.
        result = TPreparedSource{};
        // The reset drops any partial image and pages; exceptions other than bad_alloc propagate
        // to the caller.
        result.State = TPreparedSource::TState::Unreadable;
        result.Reason = NotEnoughMemory;
    }
    return result;
}

} // namespace

TPreparedSource PrepareSource(const std::string& path, const TPreparationRules& rules,
                              TPdfSpool& spool, TMemoryBudget* budget) {
    // The refusal object exists for the whole read; only the generic reason is replaced
    // afterwards, while a system or memory reason stays.
    const TPictureRefusal refusal;
    TPreparedSource result = ReadSource(path, rules, spool, budget);
    if (result.State == TPreparedSource::TState::Unreadable && result.Reason == NotAReadableImage) {
        result.Reason = refusal.ReasonOr(NotAReadableImage);
    }
    return result;
}

unsigned WorkerCount(unsigned option) {
    if (option != 0) {
        return option;
    }
    // hardware_concurrency may report 0, so at least one worker is used.
    return std::max(1U, std::thread::hardware_concurrency());
}

TImagePipeline::TImagePipeline(const std::vector<std::string>& paths,
                               const TPreparationRules& rules, unsigned workers, TPdfSpool& spool,
                               std::uint64_t budgetBytes)
    : TImagePipeline(
          paths, workers,
          [rules, &spool](const std::string& path, TMemoryBudget& budget) {
              // The rules are captured by value and the spool by reference, so the spool must
              // outlive the pipeline.
              return PrepareSource(path, rules, spool, &budget);
          },
          budgetBytes) {}

TImagePipeline::TImagePipeline(const std::vector<std::string>& paths, unsigned workers,
                               TPreparer prepare, std::uint64_t budgetBytes)
    : FBudget(budgetBytes), Paths(paths), Prepare(std::move(prepare)) {
    // No more threads than paths: 4 workers for 2 paths start 2, and a single path or worker
    // starts none.
    const std::size_t count = std::min<std::size_t>(WorkerCount(workers), paths.size());
    if (count <= 1) {
        return;
    }
    // Results wait, small, for the taker; only the images being worked on hold pixels.
    Window = count * 2;
    try {
        for (std::size_t i = 0; i < count; ++i) {
            // Paths is held by reference, so the caller's vector must outlive the pipeline.
            Threads.emplace_back([this] { Work(); });
        }
    } catch (const std::system_error&) {
        // Fewer threads than asked for still do the work; none at all means the taker does.
    }
}

TImagePipeline::~TImagePipeline() {
    {
        // Stopping is set under the lock so a waiting worker cannot miss it between its check and
        // its wait.
        const std::lock_guard<std::mutex> guard(Lock);
        Stopping = true;
    }
    // Wakes workers waiting for room; one inside Prepare finishes that image and then sees
    // Stopping.
    Room.notify_all();
    for (std::thread& thread : Threads) {
        thread.join();
    }
}

void TImagePipeline::Work() {
    std::unique_lock<std::mutex> lock(Lock);
    for (;;) {
        Room.wait(lock, [this] {
            // A worker starts a path only while it lies inside the window: with Window 8 and
            // NextToTake 3, indices up to 10.
            return Stopping || NextToStart >= Paths.size() || NextToStart < NextToTake + Window;
        });
        if (Stopping || NextToStart >= Paths.size()) {
            return;
        }
        // Claiming the index under the lock gives each path to exactly one worker.
        const std::size_t index = NextToStart++;
        // Preparation runs unlocked so the workers run in parallel.
        lock.unlock();
        TDone done;
        try {
            done.Source = Prepare(Paths[index], FBudget);
        } catch (...) {
            // Any exception is stored and rethrown by Take on the taking thread, not in the
            // worker.
            done.Error = std::current_exception();
        }
        lock.lock();
        // Keyed by index, so results finishing out of order wait until their turn.
        Results.emplace(index, std::move(done));
        Finished.notify_all();
    }
}

TPreparedSource TImagePipeline::Take() {
    if (Threads.empty()) {
        // Without threads each call prepares inline; Paths.at throws out_of_range once the list is
        // used up.
        return Prepare(Paths.at(NextToTake++), FBudget);
    }
    std::unique_lock<std::mutex> lock(Lock);
    // With threads, each path may be taken only once, since a wait for an index past the list
    // never ends.
    Finished.wait(lock, [this] { return Results.count(NextToTake) != 0; });
    auto node = Results.extract(NextToTake);
    ++NextToTake;
    lock.unlock();
    // Taking moves the window on, so waiting workers are woken to start the next path.
    Room.notify_all();
    if (node.mapped().Error) {
        std::rethrow_exception(node.mapped().Error);
    }
    return std::move(node.mapped().Source);
}

} // namespace mosaro
