#include "core/Thumbnail.h"

#include "base/FileIO.h"
#include "base/FileSource.h"
#include "codec/ClaimedSize.h"
#include "codec/ExifReader.h"
#include "codec/JpegCodec.h"
#include "codec/PictureRefusal.h"
#include "codec/PictureTransform.h"
#include "codec/PngCopy.h"
#include "core/MosaroUtils.h"
#include "core/TiffPages.h"
#include "pdf/PdfImage.h"
#include "pdf/PdfSpool.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace mosaro {

namespace {

// Takes the PNG check's copy of the pixel data and forgets it: only the verdict is wanted.
class TDiscardingStream : public TStream {
public:
    void Write(const void* /*data*/, std::size_t count) override { Written += count; }
    std::size_t Read(void* /*data*/, std::size_t /*count*/) override { return 0; }
    std::int64_t Position() const override { return static_cast<std::int64_t>(Written); }
    void Seek(std::int64_t /*position*/) override {}
    std::int64_t Size() const override { return static_cast<std::int64_t>(Written); }

private:
    std::size_t Written = 0;
};

// The picture of the file at a size from which side x side is made: JPEG data at the
// smallest reduced scale that is large enough, any other picture whole. Empty when it does
// not decode.
TDecodedImage DecodeForThumbnail(TFileSource& file, TPictureFormat content, int side) {
    file.Seek(0);
    TDecodedImage decoded;
    if (content == TPictureFormat::Jpeg) {
        if (!DecodeJpegReduced(file, side, decoded)) {
            decoded.Clear();
        }
        return decoded;
    }
    TGdiPlusPicture picture;
    picture.LoadFromFile(file);
    if (picture.Empty() || picture.Width() <= 0 || picture.Height() <= 0) {
        return decoded;
    }
    return ShrinkToFit(picture.Pixels(), side);
}

// What making the thumbnail may hold at once: JPEG data is decoded at a reduced scale whose
// sides are at most an eighth of the picture's plus the side asked for; anything else is
// decoded whole (a TIFF file's pages one after another, the largest counting).
std::uint64_t ThumbnailDecodingBytes(TPictureFormat content, const TClaimedSize& claimed,
                                     int side) {
    if (content != TPictureFormat::Jpeg) {
        return DecodingBytes(claimed.Pixels());
    }
    const TClaimedSize reduced{std::min(claimed.Width, claimed.Width / 8 + 1 + side),
                               std::min(claimed.Height, claimed.Height / 8 + 1 + side)};
    return DecodingBytes(reduced.Pixels());
}

} // namespace

std::optional<TFileStamp> ReadFileStamp(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return TFileStamp{static_cast<std::int64_t>(status.st_size),
                      static_cast<std::int64_t>(status.st_mtim.tv_sec),
                      static_cast<std::int64_t>(status.st_mtim.tv_nsec)};
}

namespace {

TThumbnail ReadThumbnail(const std::string& path, int side, const TThumbnailRules& rules,
                         TMemoryBudget* budget) {
    TThumbnail result;
    try {
        TFileSource file;
        TPictureFormat content = TPictureFormat::None;
        const bool opened = OpenListedFile(path, file, content, result.State, result.Reason);
        if (file.IsOpen()) {
            const TFileIdentity& identity = file.Identity();
            result.Stamp = {identity.Size, identity.ModifiedSeconds, identity.ModifiedNanoseconds};
        }
        if (!opened) {
            return result;
        }
        // Held until the thumbnail is made.
        TMemoryBudget::TReservation reserved;
        if (budget != nullptr) {
            reserved =
                budget->Reserve(ThumbnailDecodingBytes(content, ReadClaimedSize(file), side));
        }
        const TSourceRoute route = ChooseSourceRoute(IsJpegFile(path), content, rules.JpegQuality);
        const auto readFailed = [&] {
            if (file.ReadError() != 0) {
                result.Reason = SystemReason(file.ReadError());
            }
            return result;
        };
        int orientation = 1;
        bool orientationKnown = false;
        switch (route) {
        case TSourceRoute::JpegAsIs: {
            TPreparedImage prepared;
            if (!PrepareJpegFile(file, prepared)) {
                return readFailed();
            }
            break;
        }
        case TSourceRoute::TiffPages: {
            // The pages' data goes to a spool of its own, given back at once.
            TPdfSpool spool;
            std::vector<TPreparedPage> pages;
            if (!PrepareTiffPages(file, spool, rules.AutoRotate, pages)) {
                return readFailed();
            }
            orientation = pages.front().Orientation;
            orientationKnown = true;
            break;
        }
        case TSourceRoute::PngCopy: {
            TDiscardingStream idat;
            TPngCopyInfo info;
            const TPngCopyCheck check = CheckPngCopy(file, idat, info);
            if (file.ReadError() != 0 || check == TPngCopyCheck::Damaged) {
                return readFailed();
            }
            break;
        }
        case TSourceRoute::Decode:
            break;
        }
        TDecodedImage decoded = DecodeForThumbnail(file, content, side);
        if (decoded.Width == 0) {
            // Only where decoding is the verdict does a picture that will not decode make the
            // file unreadable; the other routes have judged it already.
            if (route == TSourceRoute::Decode) {
                return readFailed();
            }
        } else {
            if (rules.AutoRotate && !orientationKnown) {
                orientation = ReadExifInfo(file).Orientation;
            }
            // A reduced JPEG is still up to twice the side; the rest is scaled already.
            result.Picture = TurnUpright(ShrinkToFit(decoded, side), orientation);
        }
        result.State = TPreparedSource::TState::Ready;
        result.Reason.clear();
    } catch (const std::bad_alloc&) {
        // Memory running out for one large picture makes it unreadable, as in a job.
        result.Picture.Clear();
        result.State = TPreparedSource::TState::Unreadable;
        result.Reason = NotEnoughMemory;
    }
    return result;
}

} // namespace

TThumbnail MakeThumbnail(const std::string& path, int side, const TThumbnailRules& rules,
                         TMemoryBudget* budget) {
    // The reason a job would give, from the decoder that refused the file.
    const TPictureRefusal refusal;
    TThumbnail result = ReadThumbnail(path, side, rules, budget);
    if (result.State == TPreparedSource::TState::Unreadable && result.Reason == NotAReadableImage) {
        result.Reason = refusal.ReasonOr(NotAReadableImage);
    }
    return result;
}

} // namespace mosaro
