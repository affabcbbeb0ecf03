/*
 * Runs pdftotext and pdffonts, parses their output into word and font records, and scores how much
 * of an expected text was found. FoundWords walks pdftotext's bbox listing line by line and counts
 * page elements to tag each word with its page. ListedFonts keeps only the lines that fit
 * pdffonts' column layout. SplitWords cuts the expected text at blanks, and FoundShare matches
 * each piece against the found words after both sides pass through Comparable.
 */
#include "tests/support/PdfText.h"

#include "tests/support/ProgramRun.h"

#include <cctype>
#include <map>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace mosaro::test {

namespace {

std::string Unescaped(std::string text) {
    const std::pair<const char*, const char*> entities[] = {
        {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}};
    for (const auto& [entity, plain] : entities) {
        // The search resumes after the inserted text, so within one entity's pass a replacement is
        // never scanned again.
        for (auto at = text.find(entity); at != std::string::npos; at = text.find(entity, at)) {
            text.replace(at, std::string(entity).size(), plain);
            at += std::string(plain).size();
        }
    }
    return text;
}

// Lower case, without the punctuation the recogniser or the reader may add or drop.
std::string Comparable(const std::string& word) {
    std::string out;
    for (const char c : word) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up are kept unchanged, so non-ASCII letters survive; only ASCII
        // punctuation and blanks are dropped, and "Hello," becomes "hello".
        if (byte >= 0x80 || std::isalnum(byte) != 0) {
            out += static_cast<char>(std::tolower(byte));
        }
    }
    return out;
}

} // namespace

std::vector<TFoundWord> FoundWords(const std::string& pdfPath) {
    const TProgramRun run = RunTool({"pdftotext", "-bbox", pdfPath, "-"});
    if (run.ExitCode != 0) {
        throw std::runtime_error("pdftotext failed on " + pdfPath + ": " + run.Output);
    }
    std::vector<TFoundWord> words;
    const std::regex wordLine(
        R"re(<word xMin="([0-9.-]+)" yMin="([0-9.-]+)" xMax="([0-9.-]+)" yMax="([0-9.-]+)">(.*)</word>)re");
    std::istringstream lines(run.Output);
    std::string line;
    int page = 0;
    while (std::getline(lines, line)) {
        // Words before the first page element keep page 0; each "<page " line advances the count,
        // so pages number from 1.
        if (line.find("<page ") != std::string::npos) {
            ++page;
        }
        std::smatch match;
        if (std::regex_search(line, match, wordLine)) {
            // Groups 1 to 4 hold xMin, yMin, xMax and yMax; group 5 holds the word's text with its
            // XML entities restored.
            words.push_back({Unescaped(match[5]), std::stod(match[1]), std::stod(match[2]),
                             std::stod(match[3]), std::stod(match[4]), page});
        }
    }
    return words;
}

std::vector<TListedFont> ListedFonts(const std::string& pdfPath) {
    const TProgramRun run = RunTool({"pdffonts", pdfPath});
    if (run.ExitCode != 0) {
        throw std::runtime_error("pdffonts failed on " + pdfPath + ": " + run.Output);
    }
    // name, type (may hold blanks), encoding, emb, sub, uni, object number, generation
    const std::regex fontLine(
        R"(^(\S+)\s+(.+?)\s+(\S+)\s+(yes|no)\s+(yes|no)\s+(yes|no)\s+\d+\s+\d+\s*$)");
    std::vector<TListedFont> fonts;
    std::istringstream lines(run.Output);
    std::string line;
    while (std::getline(lines, line)) {
        std::smatch match;
        // regex_match needs the whole line to fit, which skips the header and separator lines; the
        // lazy type group lets a type such as "Type 1C" keep its blank.
        if (std::regex_match(line, match, fontLine)) {
            fonts.push_back({match[1], match[2], match[4] == "yes"});
        }
    }
    return fonts;
}

std::vector<std::string> SplitWords(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream stream(text);
    std::string word;
    while (stream >> word) {
        words.push_back(word);
    }
    return words;
}

double FoundShare(const std::vector<std::string>& expected, const std::vector<TFoundWord>& found) {
    // The found words form a multiset of keys, so each one can satisfy only one expected word; for
    // example, expected "the the" against a single found "The" scores 0.5.
    std::map<std::string, int> available;
    for (const TFoundWord& word : found) {
        ++available[Comparable(word.Text)];
    }
    int hits = 0;
    int total = 0;
    for (const std::string& word : expected) {
        const std::string key = Comparable(word);
        // Expected pieces made only of punctuation leave an empty key and are left out of the
        // total.
        if (key.empty()) {
            continue;
        }
        ++total;
        if (auto it = available.find(key); it != available.end() && it->second > 0) {
            --it->second;
            ++hits;
        }
    }
    // When nothing countable is expected, the share is 1.0.
    return total == 0 ? 1.0 : static_cast<double>(hits) / total;
}

} // namespace mosaro::test
