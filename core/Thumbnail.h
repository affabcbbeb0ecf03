#pragma once

#include "codec/DecodedImage.h"
#include "core/ImagePipeline.h"

#include <cstdint>
#include <optional>
#include <string>

namespace mosaro {

// What decides how a listed file is read, as a job would read it.
struct TThumbnailRules {
    // The job's JPEG quality (JobJpegQuality): 0 embeds JPEG files unchanged.
    int JpegQuality = 0;
    // Photos turned upright as their Exif orientation says.
    bool AutoRotate = true;

    friend bool operator==(const TThumbnailRules&, const TThumbnailRules&) = default;
};

// A file's size and modification time: a file that changes gets a new thumbnail.
struct TFileStamp {
    std::int64_t Size = 0;
    std::int64_t ModifiedSeconds = 0;
    std::int64_t ModifiedNanoseconds = 0;

    friend bool operator==(const TFileStamp&, const TFileStamp&) = default;
};

// The stamp of a file as it is now; none when it is not there or cannot be looked at.
std::optional<TFileStamp> ReadFileStamp(const std::string& path);

// The small picture of a listed file and the verdict a job would give it.
struct TThumbnail {
    // NoFile, Unreadable or Ready, exactly as PrepareSource would judge the file.
    TPreparedSource::TState State = TPreparedSource::TState::NoFile;
    // Unreadable: why.
    std::string Reason;
    // The file as it was read; zero for a file that is not there.
    TFileStamp Stamp;
    // Ready: the picture upright within a square of the side asked for. Empty when the job
    // can take the file but its pixels cannot be shown (a JPEG embedded unchanged whose
    // structure is sound but whose data does not decode).
    TDecodedImage Picture;

    // The bytes the thumbnail holds.
    std::uint64_t Bytes() const { return Picture.Bgra.size() + Reason.size() + sizeof *this; }
};

// Reads a listed file as a job with these rules would (the same route and the same checks
// for each, so a file the job cannot read is never shown as readable, nor the reverse) and
// makes its picture no larger than side x side: a JPEG is decoded at a reduced scale, other
// pictures are decoded and scaled down. With a budget, what decoding the file may hold at once
// (from the size its header claims) is reserved before it is read, and held until the
// thumbnail is made. Runs on any thread. Never raises for a file's content; a TIFF file's check
// raises EFileError when no temporary file can be made for its pages.
TThumbnail MakeThumbnail(const std::string& path, int side, const TThumbnailRules& rules,
                         TMemoryBudget* budget = nullptr);

} // namespace mosaro
