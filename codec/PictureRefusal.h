#pragma once

#include "base/NumberText.h"

#include <cstdint>
#include <string>

namespace mosaro {

// Why a picture file was refused, in words for the user, as precisely as the decoder that
// refused it knows: "too large: ...", "damaged: data ends at row 1,201 of 3,000", "16-bit
// floating-point TIFF samples are not supported". A decoder reports its refusal with one call
// where it happens and returns what it always returned; whoever reads a listed file collects
// the reason with a TPictureRefusal around the reading. Reports stay on the thread that makes
// them, so workers reading files side by side keep their reasons apart.

// Collects the first refusal reported on this thread while it lives: the first is the one
// nearest the fault, later ones are its consequences. A collector made while another lives
// sets that one aside until it ends.
class TPictureRefusal {
public:
    TPictureRefusal();
    TPictureRefusal(const TPictureRefusal&) = delete;
    TPictureRefusal& operator=(const TPictureRefusal&) = delete;
    ~TPictureRefusal();

    // The first reason reported; empty when none was.
    const std::string& Reason() const { return FReason; }
    // The reason, or fallback when none was reported.
    std::string ReasonOr(const std::string& fallback) const;

private:
    friend void RefusePicture(std::string reason);

    TPictureRefusal* FOuter;
    std::string FReason;
};

// Reports why the picture being read is refused. Kept when it is the first while a collector
// lives on this thread; otherwise there is no one to tell, and it is dropped.
void RefusePicture(std::string reason);
// "damaged: " followed by where or how.
void RefuseDamaged(const std::string& detail);
// "damaged: data ends at row R of H": the data gives out before row R (counted from 1).
void RefuseDataEnds(std::int64_t row, std::int64_t height);

// A library's message as the detail of a reason: its first word loses its capital, unless
// it is an abbreviation ("Bad code word" -> "bad code word", "JPEG datastream" stays), and
// blanks and line breaks at its end are dropped.
std::string LibraryWords(std::string message);
// "data ends at row R of H", to say where a damaged picture gives out.
std::string DataEndsText(std::int64_t row, std::int64_t height);
// "too large: W x H pixels, more than the limit of L".
std::string TooLargeText(std::int64_t width, std::int64_t height, std::uint64_t limitPixels);

} // namespace mosaro
