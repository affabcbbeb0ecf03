#include "codec/GifDecoder.h"

#include "base/FileSource.h"
#include "codec/PictureRefusal.h"

#include <algorithm>
#include <cstring>
#include <gif_lib.h>
#include <memory>
#include <string>
#include <vector>

namespace mosaro {

namespace {

// giflib asks for its bytes here; a short read shows as a truncated file.
int ReadFromStream(GifFileType* gif, GifByteType* target, int count) {
    if (count <= 0) {
        return 0;
    }
    auto* source = static_cast<TStream*>(gif->UserData);
    try {
        return static_cast<int>(ReadFully(*source, target, static_cast<std::size_t>(count)));
    } catch (...) {
        // Nothing may pass through giflib's C frames.
        return 0;
    }
}

// What giflib's error code says is wrong with the file.
std::string GifFault(int error) {
    switch (error) {
    case D_GIF_ERR_READ_FAILED:
    case D_GIF_ERR_EOF_TOO_SOON:
        return "data ends early";
    case D_GIF_ERR_NOT_GIF_FILE:
        return "no GIF signature";
    case D_GIF_ERR_NO_SCRN_DSCR:
        return "no screen descriptor";
    case D_GIF_ERR_NO_IMAG_DSCR:
        return "no picture descriptor";
    case D_GIF_ERR_NO_COLOR_MAP:
        return "no colour table";
    case D_GIF_ERR_WRONG_RECORD:
        return "a record of no known kind";
    case D_GIF_ERR_DATA_TOO_BIG:
        return "more pixel data than the picture holds";
    case D_GIF_ERR_IMAGE_DEFECT:
        return "bad pixel data";
    default:
        return "error " + std::to_string(error) + " of the GIF reader";
    }
}

struct TGifClose {
    void operator()(GifFileType* gif) const { DGifCloseFile(gif, nullptr); }
};

// Reads the frame's rows into the screen, leaving transparent whatever the frame does not cover
// or shows in its transparent colour; interlaced frames come in four passes.
bool ReadFrame(GifFileType* gif, const ColorMapObject& colours, int transparent,
               TDecodedImage& image) {
    const GifImageDesc& frame = gif->Image;
    if (!PictureSizeAllowed(frame.Width, frame.Height)) {
        return false;
    }
    std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));
    std::vector<int> order;
    order.reserve(static_cast<std::size_t>(frame.Height));
    if (frame.Interlace) {
        static constexpr int Start[] = {0, 4, 2, 1};
        static constexpr int Step[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass) {
            for (int y = Start[pass]; y < frame.Height; y += Step[pass]) {
                order.push_back(y);
            }
        }
    } else {
        for (int y = 0; y < frame.Height; ++y) {
            order.push_back(y);
        }
    }
    // Only the part of the frame on the screen is drawn.
    const int left = std::max(frame.Left, 0);
    const int right = std::min(frame.Left + frame.Width, image.Width);
    const std::size_t rowBytes = static_cast<std::size_t>(image.Width) * 4;
    for (const int y : order) {
        if (DGifGetLine(gif, line.data(), frame.Width) != GIF_OK) {
            if (gif->Error == D_GIF_ERR_READ_FAILED || gif->Error == D_GIF_ERR_EOF_TOO_SOON) {
                RefuseDataEnds(y + 1, frame.Height);
            } else {
                RefuseDamaged(GifFault(gif->Error) + " at row " + std::to_string(y + 1) + " of " +
                              std::to_string(frame.Height));
            }
            return false;
        }
        const int row = frame.Top + y;
        if (row < 0 || row >= image.Height) {
            continue;
        }
        // A row is cleared only when its data has come, so a file that claims a large screen
        // and ends early makes the program touch no more memory than its data fills.
        std::memset(image.Row(row), 0, rowBytes);
        if (left >= right) {
            continue; // the frame lies beside the screen
        }
        std::uint8_t* pixel = image.Row(row) + static_cast<std::size_t>(left) * 4;
        for (int x = left; x < right; ++x, pixel += 4) {
            const int index = line[static_cast<std::size_t>(x - frame.Left)];
            if (index == transparent) {
                continue;
            }
            // An index beyond the colour table shows black, as readers show it.
            if (index < colours.ColorCount) {
                const GifColorType& colour = colours.Colors[index];
                pixel[0] = colour.Blue;
                pixel[1] = colour.Green;
                pixel[2] = colour.Red;
            } else {
                pixel[0] = pixel[1] = pixel[2] = 0;
            }
            pixel[3] = 0xFF;
        }
    }
    // The screen's rows above and below the frame stay transparent.
    for (int row = 0; row < image.Height; ++row) {
        if (row < frame.Top || row >= frame.Top + frame.Height) {
            std::memset(image.Row(row), 0, rowBytes);
        }
    }
    return true;
}

// Whether what is left of the file can hold the frame's pixels: an LZW code takes at least two
// bits and stands for at most 4096 pixels, so a frame claims at most 16384 pixels a byte. A
// small file claiming a large frame is refused before anything is allocated or decoded.
bool DataCanFillFrame(GifFileType* gif) {
    constexpr std::uint64_t MostPixelsPerByte = 4096 * 8 / 2;
    const auto* source = static_cast<const TStream*>(gif->UserData);
    const std::int64_t left = source->Size() - source->Position();
    const GifImageDesc& frame = gif->Image;
    return left > 0 && frame.Width > 0 && frame.Height > 0 &&
           static_cast<std::uint64_t>(frame.Width) * static_cast<std::uint64_t>(frame.Height) <=
               static_cast<std::uint64_t>(left) * MostPixelsPerByte;
}

bool DecodeFirstFrame(GifFileType* gif, TDecodedImage& image) {
    if (!PictureSizeAllowed(gif->SWidth, gif->SHeight)) {
        return false;
    }
    int transparent = -1;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &record) != GIF_OK) {
            RefuseDamaged(GifFault(gif->Error));
            return false;
        }
        if (record == TERMINATE_RECORD_TYPE) {
            // A file without any frame shows nothing.
            RefuseDamaged("no picture in the file");
            return false;
        }
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) != GIF_OK) {
                RefuseDamaged(GifFault(gif->Error));
                return false;
            }
            GraphicsControlBlock control{};
            if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr &&
                DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) {
                transparent = control.TransparentColor;
            }
            while (block != nullptr) {
                if (DGifGetExtensionNext(gif, &block) != GIF_OK) {
                    RefuseDamaged(GifFault(gif->Error));
                    return false;
                }
            }
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE) {
            continue;
        }
        if (DGifGetImageDesc(gif) != GIF_OK) {
            RefuseDamaged(GifFault(gif->Error));
            return false;
        }
        if (!DataCanFillFrame(gif)) {
            RefuseDamaged("the file ends long before its frame is filled");
            return false;
        }
        const ColorMapObject* colours =
            gif->Image.ColorMap != nullptr ? gif->Image.ColorMap : gif->SColorMap;
        if (colours == nullptr || colours->Colors == nullptr) {
            RefuseDamaged("no colour table");
            return false;
        }
        if (!image.Allocate(gif->SWidth, gif->SHeight)) {
            return false;
        }
        return ReadFrame(gif, *colours, transparent, image);
    }
}

} // namespace

bool DecodeGif(TStream& source, TDecodedImage& image) {
    image.Clear();
    int error = 0;
    const std::unique_ptr<GifFileType, TGifClose> gif(DGifOpen(&source, ReadFromStream, &error));
    if (!gif) {
        RefuseDamaged(GifFault(error));
        return false;
    }
    if (!DecodeFirstFrame(gif.get(), image)) {
        image.Clear();
        return false;
    }
    image.ScanAlpha();
    return true;
}

} // namespace mosaro
