#include "ocr/TextRecogniser.h"

#include <algorithm>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

namespace mosaro {

ERecognitionError::~ERecognitionError() = default;

namespace {

constexpr const char* DataSuffix = ".traineddata";

bool HasLanguageData(const std::filesystem::path& folder) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > std::string(DataSuffix).size() && name.ends_with(DataSuffix)) {
            return true;
        }
    }
    return false;
}

bool IsLanguageName(const std::string& name) {
    return !name.empty() && name.size() <= 64 && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_';
    });
}

std::vector<std::string> SplitLanguages(const std::string& languages) {
    std::vector<std::string> names;
    std::size_t start = 0;
    for (;;) {
        const std::size_t plus = languages.find('+', start);
        names.push_back(languages.substr(start, plus == std::string::npos ? plus : plus - start));
        if (plus == std::string::npos) {
            return names;
        }
        start = plus + 1;
    }
}

// Loading and ending an engine write the library's shared parameters.
std::mutex& LoadLock() {
    static std::mutex lock;
    return lock;
}

// The engine's parallel loops would start threads of their own for each page while the job's
// threads already keep the cores busy, one page each. When the engine came with an OpenMP
// runtime, no parallel level is let become active, so every such loop runs on the thread that
// reads the page. The runtime keeps that limit per thread, and a thread it did not start takes
// the process's defaults, so each thread that reads pages sets it for itself before its first
// page. (The runtime reads OMP_THREAD_LIMIT only when it is loaded, before main, so setting that
// variable here would change nothing.)
void LimitEngineThreads() {
    thread_local const bool limited = [] {
        using TSetLevels = void (*)(int);
        if (auto* setLevels =
                reinterpret_cast<TSetLevels>(::dlsym(RTLD_DEFAULT, "omp_set_max_active_levels"))) {
            setLevels(0);
        }
        return true;
    }();
    (void)limited;
}

} // namespace

std::string LanguageDataFolder() {
    std::vector<std::filesystem::path> candidates;
    if (const char* prefix = std::getenv("TESSDATA_PREFIX"); prefix != nullptr && *prefix != 0) {
        candidates.emplace_back(prefix);
        candidates.emplace_back(std::filesystem::path(prefix) / "tessdata");
    } else {
        candidates.emplace_back("/usr/share/tesseract-ocr/5/tessdata");
        candidates.emplace_back("/usr/share/tesseract-ocr/4.00/tessdata");
        candidates.emplace_back("/usr/share/tessdata");
    }
    for (const auto& folder : candidates) {
        if (HasLanguageData(folder)) {
            return folder.string();
        }
    }
    return {};
}

std::vector<std::string> InstalledLanguages() {
    std::vector<std::string> languages;
    const std::string folder = LanguageDataFolder();
    if (folder.empty()) {
        return languages;
    }
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (!name.ends_with(DataSuffix)) {
            continue;
        }
        const std::string language = name.substr(0, name.size() - std::string(DataSuffix).size());
        if (IsLanguageName(language) && language != "osd") {
            languages.push_back(language);
        }
    }
    std::sort(languages.begin(), languages.end());
    return languages;
}

std::string LanguagePackage(const std::string& language) {
    std::string package = "tesseract-ocr-";
    for (const char c : language) {
        package += c == '_' ? '-' : static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return package;
}

void CheckLanguages(const std::string& languages) {
    const std::vector<std::string> installed = InstalledLanguages();
    for (const std::string& language : SplitLanguages(languages)) {
        if (!IsLanguageName(language)) {
            throw ERecognitionError("invalid text language '" + languages +
                                    "': give language codes joined by +, such as eng+deu");
        }
        if (!std::binary_search(installed.begin(), installed.end(), language)) {
            throw ERecognitionError("the text language '" + language +
                                    "' is not installed: install the Debian package " +
                                    LanguagePackage(language));
        }
    }
}

struct TTextRecogniser::TEngine {
    tesseract::TessBaseAPI Api;
};

TTextRecogniser::TTextRecogniser(const std::string& languages)
    : Engine(std::make_unique<TEngine>()) {
    CheckLanguages(languages);
    const std::lock_guard<std::mutex> guard(LoadLock());
    const std::string folder = LanguageDataFolder();
    if (Engine->Api.Init(folder.c_str(), languages.c_str(), tesseract::OEM_LSTM_ONLY) != 0) {
        throw ERecognitionError("the text languages " + languages + " could not be loaded from " +
                                folder);
    }
    // Messages about each page would go to standard error.
    Engine->Api.SetVariable("debug_file", "/dev/null");
    Engine->Api.SetPageSegMode(tesseract::PSM_AUTO);
}

TTextRecogniser::~TTextRecogniser() {
    const std::lock_guard<std::mutex> guard(LoadLock());
    Engine->Api.End();
}

std::vector<TRecognisedWord> TTextRecogniser::Recognise(const TGreyImage& image) {
    std::vector<TRecognisedWord> words;
    if (image.Width <= 0 || image.Height <= 0) {
        return words;
    }
    if (image.Width > MaxTextPageSide || image.Height > MaxTextPageSide) {
        throw ERecognitionError("the page is more than " + std::to_string(MaxTextPageSide) +
                                " pixels long, more than text can be read from");
    }
    LimitEngineThreads();
    tesseract::TessBaseAPI& api = Engine->Api;
    api.SetImage(image.Pixels.data(), image.Width, image.Height, 1, image.Width);
    // Without a stated resolution the engine guesses one; pages are mostly scanned at 300.
    api.SetSourceResolution(image.Resolution >= 70 && image.Resolution <= 2400 ? image.Resolution
                                                                               : 300);
    if (api.Recognize(nullptr) != 0) {
        api.Clear();
        throw ERecognitionError("the page could not be read as text");
    }
    const std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (it && !it->Empty(tesseract::RIL_WORD)) {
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
    }
    api.Clear();
    return words;
}

TRecogniserPool::TRecogniserPool(std::string languages, std::size_t engines)
    : Languages(std::move(languages)) {
    for (std::size_t i = 0; i < std::max<std::size_t>(engines, 1); ++i) {
        Idle.push_back(std::make_unique<TTextRecogniser>(Languages));
    }
}

TRecogniserPool::~TRecogniserPool() = default;

std::unique_ptr<TTextRecogniser> TRecogniserPool::Borrow() {
    // Loading an engine while others work would change parameters they read, so a thread
    // waits for one of the engines loaded at the start.
    std::unique_lock<std::mutex> guard(Lock);
    EngineFree.wait(guard, [this] { return !Idle.empty(); });
    auto engine = std::move(Idle.back());
    Idle.pop_back();
    return engine;
}

void TRecogniserPool::GiveBack(std::unique_ptr<TTextRecogniser> engine) {
    {
        const std::lock_guard<std::mutex> guard(Lock);
        Idle.push_back(std::move(engine));
    }
    EngineFree.notify_one();
}

std::vector<TRecognisedWord> TRecogniserPool::Recognise(const TGreyImage& image) {
    struct TLoan {
        TRecogniserPool& Pool;
        std::unique_ptr<TTextRecogniser> Engine;
        ~TLoan() { Pool.GiveBack(std::move(Engine)); }
    } loan{*this, Borrow()};
    return loan.Engine->Recognise(image);
}

} // namespace mosaro
