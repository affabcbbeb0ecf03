#pragma once

#include "base/MosaroError.h"
#include "ocr/GreyImage.h"
#include "ocr/TextEngine.h"

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace mosaro {

// Recognition could not start (a language without its data, a broken installation) or could
// not read a page.
class ERecognitionError : public EMosaroError {
public:
    using EMosaroError::EMosaroError;
    ~ERecognitionError() override;
};

// The folder that holds the installed language data ("eng.traineddata"); empty when none.
std::string LanguageDataFolder();
// The languages installed there, sorted ("deu", "eng"); the script-detection data excluded.
std::vector<std::string> InstalledLanguages();
// The Debian package that provides a language's data: "tesseract-ocr-chi-sim" for chi_sim.
std::string LanguagePackage(const std::string& language);
// Raises ERecognitionError unless languages is one or more names joined by '+' ("eng+deu")
// that are all installed; the message names the package to install.
void CheckLanguages(const std::string& languages);

// A recognition engine loaded with languages; one thread uses it at a time.
// The engine keeps page coordinates in 16 bits: a longer side cannot be read as text.
inline constexpr int MaxTextPageSide = 32767;

class TTextRecogniser {
public:
    // Raises ERecognitionError when the languages cannot be loaded.
    explicit TTextRecogniser(const std::string& languages);
    TTextRecogniser(const TTextRecogniser&) = delete;
    TTextRecogniser& operator=(const TTextRecogniser&) = delete;
    ~TTextRecogniser();

    // The words of the picture in reading order. Raises ERecognitionError when the engine
    // fails on it.
    std::vector<TRecognisedWord> Recognise(const TGreyImage& image);

private:
    std::unique_ptr<TTextEngine> Engine;
};

// Engines for the threads of a job: each thread borrows one for a page. Loading an engine
// sets the recognition library's shared parameters, which must not change while another
// engine reads a page, so the pool loads its engines before any page is read.
class TRecogniserPool {
public:
    // Loads one engine per thread that will recognise at once. Raises ERecognitionError when
    // the languages cannot be loaded.
    TRecogniserPool(std::string languages, std::size_t engines);
    TRecogniserPool(const TRecogniserPool&) = delete;
    TRecogniserPool& operator=(const TRecogniserPool&) = delete;
    ~TRecogniserPool();

    // Recognises with a free engine, waiting for one when all are busy; the engine is given
    // back whatever the recognition ends in.
    std::vector<TRecognisedWord> Recognise(const TGreyImage& image);

private:
    std::unique_ptr<TTextRecogniser> Borrow();
    void GiveBack(std::unique_ptr<TTextRecogniser> engine);

    const std::string Languages;
    std::mutex Lock;
    std::condition_variable EngineFree;
    std::vector<std::unique_ptr<TTextRecogniser>> Idle;
};

} // namespace mosaro
