/*
 * Finds the installed language data, checks requested languages against it, and loads engines from
 * the plugin for one recogniser each or for a pool of them. CheckLanguages runs before the plugin
 * is touched. TTextRecogniser creates and ends its engine under LoadLock, which every recogniser
 * shares. TRecogniserPool loads all its engines in its constructor and then lends one per
 * Recognise call. Its Lock and EngineFree guard the Idle list between threads.
 */
#include "ocr/TextRecogniser.h"

#include "base/Plugin.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace mosaro {

ERecognitionError::~ERecognitionError() = default;

namespace {

constexpr const char* DataSuffix = ".traineddata";

bool HasLanguageData(const std::filesystem::path& folder) {
    std::error_code error;
    // With the error_code form, a missing or unreadable folder gives an empty loop instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        // A file named only ".traineddata" does not count.
        if (name.size() > std::string(DataSuffix).size() && name.ends_with(DataSuffix)) {
            return true;
        }
    }
    return false;
}

bool IsLanguageName(const std::string& name) {
    // Accepts 1 to 64 ASCII letters, digits and underscores; '+', '/' and '.' are all rejected.
    return !name.empty() && name.size() <= 64 && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_';
    });
}

// Empty pieces are kept, so "eng+" gives {"eng", ""} and "" gives {""}; CheckLanguages then
// rejects the empty name.
std::vector<std::string> SplitLanguages(const std::string& languages) {
    std::vector<std::string> names;
    std::size_t start = 0;
    for (;;) {
        const std::size_t plus = languages.find('+', start);
        // A count of npos takes the rest of the string.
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

} // namespace

std::string LanguageDataFolder() {
    std::vector<std::filesystem::path> candidates;
    // A non-empty TESSDATA_PREFIX replaces the fixed paths entirely; the first candidate holding
    // any data file wins.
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
        // A bare ".traineddata" leaves an empty name below, which IsLanguageName rejects.
        if (!name.ends_with(DataSuffix)) {
            continue;
        }
        const std::string language = name.substr(0, name.size() - std::string(DataSuffix).size());
        if (IsLanguageName(language) && language != "osd") {
            languages.push_back(language);
        }
    }
    // Sorted so that CheckLanguages can use binary_search.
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
            // The whole request is quoted, since the bad piece may be empty, as in "eng++deu".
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

namespace {

// The plugin's entry point, loaded with the first engine.
TMakeTextEngine TextEngineMaker() {
    try {
        return reinterpret_cast<TMakeTextEngine>(
            PluginSymbol(TextEnginePlugin, MakeTextEngineSymbol));
    } catch (const EMosaroError& error) {
        // A plugin that cannot be loaded surfaces as ERecognitionError like every other
        // recognition failure.
        throw ERecognitionError(std::string("text recognition is not available: ") + error.what());
    }
}

} // namespace

TTextRecogniser::TTextRecogniser(const std::string& languages) {
    // Checked first, so a wrong language fails without loading the plugin.
    CheckLanguages(languages);
    const TMakeTextEngine make = TextEngineMaker();
    const std::lock_guard<std::mutex> guard(LoadLock());
    std::string failure;
    // The returned engine is owned at once; on null, failure holds the plugin's reason.
    Engine.reset(make(LanguageDataFolder().c_str(), languages.c_str(), &failure));
    if (!Engine) {
        throw ERecognitionError(failure);
    }
}

TTextRecogniser::~TTextRecogniser() {
    const std::lock_guard<std::mutex> guard(LoadLock());
    // Ending the engine also writes shared parameters, so it takes the same lock as loading.
    Engine.reset();
}

std::vector<TRecognisedWord> TTextRecogniser::Recognise(const TGreyImage& image) {
    std::vector<TRecognisedWord> words;
    // An empty picture gives no words and never reaches the engine.
    if (image.Width <= 0 || image.Height <= 0) {
        return words;
    }
    if (image.Width > MaxTextPageSide || image.Height > MaxTextPageSide) {
        throw ERecognitionError("the page is more than " + std::to_string(MaxTextPageSide) +
                                " pixels long, more than text can be read from");
    }
    std::string failure;
    if (!Engine->Recognise(image.Pixels.data(), image.Width, image.Height, image.Resolution, words,
                           failure)) {
        throw ERecognitionError(failure);
    }
    return words;
}

TRecogniserPool::TRecogniserPool(std::string languages, std::size_t engines)
    : Languages(std::move(languages)) {
    // A request for 0 engines still loads one, so Borrow never waits on a pool that can never
    // fill.
    for (std::size_t i = 0; i < std::max<std::size_t>(engines, 1); ++i) {
        Idle.push_back(std::make_unique<TTextRecogniser>(Languages));
    }
}

TRecogniserPool::~TRecogniserPool() = default;

std::unique_ptr<TTextRecogniser> TRecogniserPool::Borrow() {
    // Loading an engine while others work would change parameters they read, so a thread
    // waits for one of the engines loaded at the start.
    std::unique_lock<std::mutex> guard(Lock);
    // The predicate form rechecks Idle after every wake-up, spurious ones included.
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
    // Notified after the lock is released, so the woken thread can take it at once.
    EngineFree.notify_one();
}

std::vector<TRecognisedWord> TRecogniserPool::Recognise(const TGreyImage& image) {
    // The destructor runs during unwinding too, so an engine whose Recognise throws still goes
    // back to Idle.
    struct TLoan {
        TRecogniserPool& Pool;
        std::unique_ptr<TTextRecogniser> Engine;
        ~TLoan() { Pool.GiveBack(std::move(Engine)); }
    } loan{*this, Borrow()};
    return loan.Engine->Recognise(image);
}

} // namespace mosaro
