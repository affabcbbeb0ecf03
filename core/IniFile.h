#pragma once

#include "base/FileIO.h"

#include <cstdint>
#include <optional>
#include <string>

namespace mosaro {

// A profile (INI) file of [Section] lines and Key=Value lines. Nothing is cached: every read
// parses the file as it is now, every write rewrites it at once (atomically), so two
// accessors of one file always see each other's writes.
//
// Section and key names match ignoring ASCII letter case. A value is the text after the '='
// with surrounding blanks removed and then one pair of surrounding quotes ("..." or '...').
// A write replaces the key's line in place, or appends the key at the end of its section, or
// appends the section at the end of the file; every other line, comments included, is kept
// byte for byte. A value that reading would alter (blanks or quotes at its ends) is written
// inside double quotes, so it reads back unchanged. The first of duplicate sections or keys
// is the one that counts.
class TIniFile {
public:
    // Settings files are small: a file past this size is refused, never read into memory. Its
    // reads give the defaults and writes fail, so the file stays as it is.
    static constexpr std::uint64_t MaxFileSize = std::uint64_t{16} << 20;

    explicit TIniFile(std::string fileName);
    // The file as it was when its text was read: reads take the given text, writes fail.
    TIniFile(std::string fileName, std::string contents);

    const std::string& FileName() const { return FileNameValue; }
    // True for a copy made from a text, which never writes.
    bool ReadOnly() const { return Contents.has_value() && !InMemory; }
    // Stops using the file: from now on reads and writes work on this text in memory only.
    void KeepInMemory(std::string contents);
    // The text of a copy or of settings kept in memory; none while the file is used.
    const std::optional<std::string>& Text() const { return Contents; }

    // The key's value, or none when the file, section or key is missing or unreadable.
    std::optional<std::string> ReadValue(const std::string& section, const std::string& key) const;
    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& defaultValue) const;
    // Decimal, or hexadecimal after "0x"/"0X" (more than two characters); anything that is
    // not a 32-bit number gives the default.
    int ReadInteger(const std::string& section, const std::string& key, int defaultValue) const;
    // Read as an integer: any non-zero number is true.
    bool ReadBool(const std::string& section, const std::string& key, bool defaultValue) const;

    // False when the value could not be stored: the folder is missing, the earlier file
    // exists but cannot be read, the value holds a line break (it would break the file's
    // structure), or writing failed. The earlier file is then unchanged.
    bool WriteString(const std::string& section, const std::string& key, const std::string& value);
    bool WriteInteger(const std::string& section, const std::string& key, int value);
    bool WriteBool(const std::string& section, const std::string& key, bool value);

    // Parses an integer value as ReadInteger does; none when it is not a number.
    static std::optional<int> ParseInteger(const std::string& text);

private:
    std::string FileNameValue;
    std::optional<std::string> Contents;
    bool InMemory = false;
};

// Reads the text of a settings file: TooLarge, without reading it, past TIniFile::MaxFileSize;
// Failed, never an exception, when memory runs out.
TReadFileResult ReadIniText(const std::string& path, std::string& contents,
                            std::string* reason = nullptr);

} // namespace mosaro
