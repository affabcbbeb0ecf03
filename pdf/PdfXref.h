#pragma once

#include "pdf/PdfObjects.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace mosaro {

// The largest byte offset that the ten digits of a cross-reference line can hold.
inline constexpr std::int64_t MaxXrefOffset = 9'999'999'999;

class TPdfXrefEntry {
public:
    // With an object: an entry in use that owns it. Without: the free head of the list.
    explicit TPdfXrefEntry(std::unique_ptr<TPdfObject> target);
    TPdfXrefEntry(const TPdfXrefEntry&) = delete;
    TPdfXrefEntry& operator=(const TPdfXrefEntry&) = delete;
    ~TPdfXrefEntry();

    // The 20-byte line "oooooooooo ggggg m \n". Raises EPdfInvalidValue for an offset the ten
    // digits cannot hold, instead of writing a corrupt table.
    void WriteLineTo(TPdfWrite& w) const;

    std::string UsageMark;
    std::int64_t ByteOffset = -1;
    std::int32_t Generation = 0;
    TPdfObject* Target() const { return Object.get(); }

private:
    friend class TPdfXref;
    std::unique_ptr<TPdfObject> Object;
};

// The document's registry of indirect objects: entry i belongs to object number i, and the
// table owns every registered object. At save time it writes the cross-reference section.
class TPdfXref : public TPdfObjectMgr {
public:
    TPdfXref();
    ~TPdfXref() override;

    TPdfObject* AddObject(std::unique_ptr<TPdfObject>&& object) override;
    TPdfObject* Resolve(std::int32_t objectNumber) const override;

    std::int32_t EntryCount() const { return static_cast<std::int32_t>(Entries.size()); }
    TPdfXrefEntry& Entry(std::int32_t index) const { return *Entries.at(index); }

    // "xref\n0 N\n" and one line per entry.
    void WriteTableTo(TPdfWrite& w) const;

    // Replaces the registered object by its body written now (TPdfWrittenObject); nothing for
    // a free entry or an object already written ahead. Pointers to the object are invalid
    // afterwards; references to its number stay good.
    void WriteAhead(std::int32_t objectNumber, std::int32_t codePage);

protected:
    TPdfObject* AdoptObject(TPdfObject& object) override;
    void Forget(TPdfObject& object) override;

private:
    void CheckDirect(const TPdfObject* object) const;
    void MakeRoom();
    TPdfObject* Enter(TPdfObject& object, std::unique_ptr<TPdfXrefEntry> entry);

    std::vector<std::unique_ptr<TPdfXrefEntry>> Entries;
};

class TPdfTrailer {
public:
    // The dictionary starts with "Size" 0; the document adds "Root" and "Info".
    explicit TPdfTrailer(TPdfXref& xref);
    TPdfTrailer(const TPdfTrailer&) = delete;
    TPdfTrailer& operator=(const TPdfTrailer&) = delete;
    ~TPdfTrailer();

    // "trailer\n", the dictionary, "\nstartxref\n", XrefOffset, "\n%%EOF\n".
    void WriteTrailerTo(TPdfWrite& w) const;

    TPdfDictionary& Dictionary() const { return *Dict; }
    std::int64_t XrefOffset = 0;

private:
    std::unique_ptr<TPdfDictionary> Dict;
};

} // namespace mosaro
