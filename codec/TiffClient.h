#pragma once

#include <memory>
#include <tiffio.h>

namespace mosaro {

struct TTiffClose {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using TTiffHandle = std::unique_ptr<TIFF, TTiffClose>;

// What the caller's procedures do for libtiff: read, write, seek, close and size its client.
struct TTiffProcedures {
    TIFFReadWriteProc Read;
    TIFFReadWriteProc Write;
    TIFFSeekProc Seek;
    TIFFCloseProc Close;
    TIFFSizeProc Size;
};

// Opens a TIFF on the caller's procedures (never mapped into memory). Its errors and warnings
// go to onMessage with messageUser (its warnings to onWarning instead when one is given), for
// this handle alone: libtiff's process-wide handlers are silenced, once for the whole program,
// so that nothing is printed. With maxSingleAllocation above 0 no single block libtiff
// allocates for the file may be larger. Null when libtiff refuses the file.
TTiffHandle OpenTiffClient(const char* name, const char* mode, thandle_t client,
                           const TTiffProcedures& procedures, TIFFErrorHandlerExtR onMessage,
                           void* messageUser, tmsize_t maxSingleAllocation = 0,
                           TIFFErrorHandlerExtR onWarning = nullptr);

} // namespace mosaro
