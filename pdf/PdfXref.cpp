#include "pdf/PdfXref.h"

#include "pdf/PdfErrors.h"

#include <limits>

namespace mosaro {

TPdfXrefEntry::TPdfXrefEntry(std::unique_ptr<TPdfObject> target)
    : UsageMark(target ? "n" : "f"), Object(std::move(target)) {
    if (Object) {
        Generation = Object->GenerationNumber();
    }
}

TPdfXrefEntry::~TPdfXrefEntry() {
    if (Object) {
        // The entry destroys its object itself; the object must not call back.
        Object->Table = nullptr;
        Object.reset();
    }
}

namespace {

void CheckOffset(std::int64_t offset) {
    if (offset > MaxXrefOffset) {
        throw EPdfInvalidValue("WriteTableTo: offset " + std::to_string(offset) +
                               " exceeds the ten digits of the cross-reference table");
    }
}

} // namespace

void TPdfXrefEntry::WriteLineTo(TPdfWrite& w) const {
    CheckOffset(ByteOffset);
    w.PutZeroPadded(ByteOffset, 10).PutZeroPadded(Generation, 5).PutText(UsageMark).PutText(" \n");
}

TPdfXref::TPdfXref() {
    Entries.push_back(std::make_unique<TPdfXrefEntry>(nullptr));
    Entries.back()->Generation = 65535;
}

TPdfXref::~TPdfXref() {
    // Entries, and with them the objects, go in number order.
    for (auto& entry : Entries) {
        entry.reset();
    }
}

void TPdfXref::CheckDirect(const TPdfObject* object) const {
    if (object == nullptr || object->Kind() != TPdfObjectKind::okDirect) {
        throw EPdfInvalidOperation("AddObject");
    }
    if (Entries.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        throw EPdfInvalidOperation("AddObject");
    }
}

void TPdfXref::MakeRoom() {
    if (Entries.size() == Entries.capacity()) {
        Entries.reserve(Entries.capacity() * 2 + 8);
    }
}

TPdfObject* TPdfXref::Enter(TPdfObject& object, std::unique_ptr<TPdfXrefEntry> entry) {
    Entries.push_back(std::move(entry));
    object.Table = this;
    object.AssignNumber(static_cast<std::int32_t>(Entries.size() - 1));
    object.Registered(*this);
    return &object;
}

void TPdfXref::WriteAhead(std::int32_t objectNumber, std::int32_t codePage) {
    if (objectNumber <= 0 || objectNumber >= EntryCount()) {
        return;
    }
    TPdfXrefEntry& entry = *Entries[static_cast<std::size_t>(objectNumber)];
    if (!entry.Object || dynamic_cast<TPdfWrittenObject*>(entry.Object.get()) != nullptr) {
        return;
    }
    std::unique_ptr<TPdfWrittenObject> written =
        TPdfWrittenObject::WriteAhead(*entry.Object, codePage);
    written->Table = this;
    written->AssignNumber(objectNumber);
    // The entry destroys the spent object itself; it must not call back.
    entry.Object->Table = nullptr;
    entry.Object = std::move(written);
}

TPdfObject* TPdfXref::AddObject(std::unique_ptr<TPdfObject>&& object) {
    CheckDirect(object.get());
    // Room first, so that nothing below can fail once the object has been taken.
    MakeRoom();
    TPdfObject& target = *object;
    auto entry = std::make_unique<TPdfXrefEntry>(std::move(object));
    return Enter(target, std::move(entry));
}

TPdfObject* TPdfXref::AdoptObject(TPdfObject& object) {
    CheckDirect(&object);
    MakeRoom();
    auto entry = std::make_unique<TPdfXrefEntry>(nullptr);
    entry->UsageMark = "n";
    entry->Generation = object.GenerationNumber();
    entry->Object.reset(&object);
    return Enter(object, std::move(entry));
}

void TPdfXref::Forget(TPdfObject& object) {
    std::int32_t number = object.ObjectNumber();
    if (number <= 0 || number >= EntryCount() || Entries[number]->Object.get() != &object) {
        return;
    }
    // The object is already being destroyed: let go of it without a second delete.
    (void)Entries[number]->Object.release();
    if (number == EntryCount() - 1) {
        Entries.pop_back();
    } else {
        // Numbers of later objects must not move; the hole becomes a free entry.
        Entries[number]->UsageMark = "f";
        Entries[number]->Generation = 0;
    }
}

TPdfObject* TPdfXref::Resolve(std::int32_t objectNumber) const {
    if (objectNumber < 0 || objectNumber >= EntryCount()) {
        return nullptr;
    }
    return Entries[objectNumber]->Object.get();
}

void TPdfXref::WriteTableTo(TPdfWrite& w) const {
    // Refuse before writing anything rather than leave half a table behind.
    for (const auto& entry : Entries) {
        CheckOffset(entry->ByteOffset);
    }
    w.PutText("xref\n0 ").PutInteger(EntryCount()).PutChar('\n');
    for (const auto& entry : Entries) {
        entry->WriteLineTo(w);
    }
}

TPdfTrailer::TPdfTrailer(TPdfXref& xref) : Dict(std::make_unique<TPdfDictionary>(&xref)) {
    Dict->Put("Size", std::make_unique<TPdfNumber>(0));
}

TPdfTrailer::~TPdfTrailer() = default;

void TPdfTrailer::WriteTrailerTo(TPdfWrite& w) const {
    w.PutText("trailer\n");
    Dict->WriteInlineTo(w);
    w.PutText("\nstartxref\n").PutInteger(XrefOffset).PutText("\n%%EOF\n");
}

} // namespace mosaro
