#pragma once

// The boundary between Mosaro and its text-recognition plugin. The plugin carries the
// recognition library and everything that library loads, so that programs and jobs that read
// no text load none of it. Both sides are built together; nothing thrown crosses it.

#include <cstdint>
#include <string>
#include <vector>

namespace mosaro {

// One recognised word, in pixels of the upright picture, y growing downwards.
struct TRecognisedWord {
    std::string Text; // UTF-8
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    // The baseline of its line from (BaselineX1, BaselineY1) to (BaselineX2, BaselineY2).
    int BaselineX1 = 0;
    int BaselineY1 = 0;
    int BaselineX2 = 0;
    int BaselineY2 = 0;
    // The height of its text line, ascenders to descenders.
    int LineHeight = 0;
};

// An engine loaded with its languages; one thread uses it at a time.
class TTextEngine {
public:
    TTextEngine() = default;
    TTextEngine(const TTextEngine&) = delete;
    TTextEngine& operator=(const TTextEngine&) = delete;
    virtual ~TTextEngine() = default;

    // Reads the words of eight-bit grey pixels (rows packed, top row first) in reading order,
    // resolution in pixels per inch. False, with the reason in failure, when the engine fails.
    virtual bool Recognise(const std::uint8_t* pixels, int width, int height, int resolution,
                           std::vector<TRecognisedWord>& words, std::string& failure) = 0;
};

// The plugin's one entry point: an engine for languages ("eng+deu") loaded from the folder of
// language data, owned by the caller, or null with the reason in failure.
using TMakeTextEngine = TTextEngine* (*)(const char* folder, const char* languages,
                                         std::string* failure);
inline constexpr const char* TextEnginePlugin = "mosaro-text-engine.so";
inline constexpr const char* MakeTextEngineSymbol = "MosaroMakeTextEngine";

} // namespace mosaro
