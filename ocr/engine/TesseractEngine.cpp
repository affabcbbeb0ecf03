// The text-recognition plugin: the recognition library behind the engine boundary.
#include "ocr/TextEngine.h"

#include <algorithm>
#include <dlfcn.h>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>
#include <type_traits>
#include <vector>

namespace mosaro {
namespace {

// The engine's parallel loops would start threads of their own for each page while the job's
// threads already keep the cores busy, one page each. When the library came with an OpenMP
// runtime, no parallel level is let become active, so every such loop runs on the thread that
// reads the page. The runtime keeps that limit per thread, and a thread it did not start takes
// the process's defaults, so each thread that reads pages sets it for itself before its first
// page. (The runtime reads OMP_THREAD_LIMIT only when it is loaded, so setting that variable
// here would change nothing.) The plugin is loaded with its own symbols, so the runtime is
// looked up by its file, which is already loaded when the library uses it.
void LimitEngineThreads() {
    thread_local const bool limited = [] {
        void* runtime = ::dlopen("libgomp.so.1", RTLD_NOW | RTLD_NOLOAD);
        if (runtime == nullptr) {
            return false;
        }
        using TSetLevels = void (*)(int);
        if (auto* setLevels =
                reinterpret_cast<TSetLevels>(::dlsym(runtime, "omp_set_max_active_levels"))) {
            setLevels(0);
        }
        ::dlclose(runtime);
        return true;
    }();
    (void)limited;
}

class TTesseractEngine : public TTextEngine {
public:
    // False with the reason when the languages cannot be loaded.
    bool Load(const char* folder, const char* languages, std::string& failure) {
        if (Api.Init(folder, languages, tesseract::OEM_LSTM_ONLY) != 0) {
            failure = std::string("the text languages ") + languages +
                      " could not be loaded from " + folder;
            return false;
        }
        // Messages about each page would go to standard error.
        Api.SetVariable("debug_file", "/dev/null");
        Api.SetPageSegMode(tesseract::PSM_AUTO);
        return true;
    }

    ~TTesseractEngine() override { Api.End(); }

    bool Recognise(const std::uint8_t* pixels, int width, int height, int resolution,
                   std::vector<TRecognisedWord>& words, std::string& failure) override {
        try {
            LimitEngineThreads();
            const bool read = Read(pixels, width, height, resolution, words);
            Api.Clear();
            if (!read) {
                failure = "the page could not be read as text";
            }
            return read;
        } catch (const std::bad_alloc&) {
            Api.Clear();
            failure = "the page could not be read as text: out of memory";
        } catch (const std::exception& error) {
            Api.Clear();
            failure = std::string("the page could not be read as text: ") + error.what();
        }
        return false;
    }

private:
    bool Read(const std::uint8_t* pixels, int width, int height, int resolution,
              std::vector<TRecognisedWord>& words) {
        Api.SetImage(pixels, width, height, 1, width);
        // Without a stated resolution the engine guesses one; pages are mostly scanned at 300.
        Api.SetSourceResolution(resolution >= 70 && resolution <= 2400 ? resolution : 300);
        if (Api.Recognize(nullptr) != 0) {
            return false;
        }
        const std::unique_ptr<tesseract::ResultIterator> it(Api.GetIterator());
        if (!it || it->Empty(tesseract::RIL_WORD)) {
            return true;
        }
        do {
            const std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_WORD));
            if (!text || text[0] == 0) {
                continue;
            }
            TRecognisedWord word;
            word.Text = text.get();
            // Blanks inside a word would split it when the page is searched.
            if (std::all_of(word.Text.begin(), word.Text.end(), [](char c) { return c == ' '; })) {
                continue;
            }
            if (!it->BoundingBox(tesseract::RIL_WORD, &word.Left, &word.Top, &word.Right,
                                 &word.Bottom)) {
                continue;
            }
            int lineLeft = 0;
            int lineTop = word.Top;
            int lineRight = 0;
            int lineBottom = word.Bottom;
            it->BoundingBox(tesseract::RIL_TEXTLINE, &lineLeft, &lineTop, &lineRight, &lineBottom);
            word.LineHeight = std::max(lineBottom - lineTop, word.Bottom - word.Top);
            if (!it->Baseline(tesseract::RIL_WORD, &word.BaselineX1, &word.BaselineY1,
                              &word.BaselineX2, &word.BaselineY2)) {
                word.BaselineX1 = word.Left;
                word.BaselineX2 = word.Right;
                word.BaselineY1 = word.BaselineY2 = word.Bottom;
            }
            words.push_back(std::move(word));
        } while (it->Next(tesseract::RIL_WORD));
        return true;
    }

    tesseract::TessBaseAPI Api;
};

} // namespace
} // namespace mosaro

// Ownership passes to the caller, which holds it in a unique_ptr at once.
extern "C" __attribute__((visibility("default"))) mosaro::TTextEngine*
MosaroMakeTextEngine(const char* folder, const char* languages, std::string* failure) {
    try {
        auto engine = std::make_unique<mosaro::TTesseractEngine>();
        if (!engine->Load(folder, languages, *failure)) {
            return nullptr;
        }
        return engine.release();
    } catch (const std::exception& error) {
        *failure = std::string("the text languages could not be loaded: ") + error.what();
    }
    return nullptr;
}

// The boundary's type and the entry point agree.
static_assert(std::is_same_v<decltype(&MosaroMakeTextEngine), mosaro::TMakeTextEngine>);
