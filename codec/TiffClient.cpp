#include "codec/TiffClient.h"

#include <mutex>

namespace mosaro {

namespace {

int MapProc(thandle_t /*handle*/, void** /*base*/, toff_t* /*size*/) {
    return 0;
}

void UnmapProc(thandle_t /*handle*/, void* /*base*/, toff_t /*size*/) {}

struct TOptionsRelease {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

// Messages libtiff reports without a handle go to the process-wide handlers. One flag for
// every user of libtiff, so that two threads never set them at once.
void SilenceGlobalHandlers() {
    static std::once_flag once;
    std::call_once(once, [] {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
    });
}

} // namespace

TTiffHandle OpenTiffClient(const char* name, const char* mode, thandle_t client,
                           const TTiffProcedures& procedures, TIFFErrorHandlerExtR onMessage,
                           void* messageUser, tmsize_t maxSingleAllocation,
                           TIFFErrorHandlerExtR onWarning) {
    SilenceGlobalHandlers();
    const std::unique_ptr<TIFFOpenOptions, TOptionsRelease> options(TIFFOpenOptionsAlloc());
    if (!options) {
        return nullptr;
    }
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), onMessage, messageUser);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(),
                                         onWarning != nullptr ? onWarning : onMessage, messageUser);
    if (maxSingleAllocation > 0) {
        TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), maxSingleAllocation);
    }
    return TTiffHandle(TIFFClientOpenExt(name, mode, client, procedures.Read, procedures.Write,
                                         procedures.Seek, procedures.Close, procedures.Size,
                                         MapProc, UnmapProc, options.get()));
}

} // namespace mosaro
