/*
 * Implements the output file's objects. Each value writes its own syntax through TPdfWrite: direct
 * objects in place, registered ones as "N G R" references or as "N G obj … endobj" definitions.
 * Arrays and dictionaries own their direct items through unique_ptr and hold registered objects
 * only as TPdfVirtualObject references by number, which the table given to them resolves. A stream
 * collects its content in memory and deflates it at write time when its filter array names
 * FlateDecode and it is long enough, or else copies final content kept elsewhere. TPdfDeflater
 * feeds zlib in slices straight into an output's memory, and WriteAhead turns a finished object
 * into stored bytes.
 */
#include "pdf/PdfObjects.h"

#include "pdf/PdfErrors.h"
#include "pdf/PdfSpool.h"

#include <algorithm>
#include <limits>
#include <new>
#include <zlib.h>

namespace mosaro {

namespace {

// A function-local static, made from the system facts on first use; Current and SetCurrent both
// read and replace this one instance.
TPdfTextFacts& CurrentFacts() {
    static TPdfTextFacts facts = TPdfTextFacts::System();
    return facts;
}

} // namespace

// NewRegistered calls this when a constructor did not register its object; the unique_ptr there
// frees the object while this exception unwinds.
void ThrowNotRegistered() {
    throw EPdfInvalidOperation("AddObject");
}

// ---- TPdfObject ----

TPdfObject::~TPdfObject() {
    // Table is set only while the object is registered. An object destroyed other than by its
    // table, such as a stream whose constructor threw after adoption, takes itself out so that no
    // entry points at freed memory.
    if (Table != nullptr) {
        Table->Forget(*this);
    }
}

void TPdfObject::WriteBodyTo(TPdfWrite& /*w*/) {}

void TPdfObject::Registered(TPdfObjectMgr& /*table*/) {}

// Both indirect and virtual objects take the reference branch; number 12 with generation 0 writes
// "12 0 R".
void TPdfObject::WriteInlineTo(TPdfWrite& w) {
    if (ObjectKind == TPdfObjectKind::okDirect) {
        WriteBodyTo(w);
    } else {
        w.PutIntegerSpaced(Number).PutIntegerSpaced(Generation).PutChar('R');
    }
}

// A virtual object also raises here, because it only stands for a definition that is written
// elsewhere.
void TPdfObject::WriteValueTo(TPdfWrite& w) {
    if (ObjectKind != TPdfObjectKind::okIndirect) {
        throw EPdfInvalidOperation("WriteValueTo");
    }
    w.PutIntegerSpaced(Number).PutIntegerSpaced(Generation).PutText("obj\n");
    WriteBodyTo(w);
    w.PutText("\nendobj\n");
}

void TPdfObject::AssignNumber(std::int32_t number) {
    Number = number;
    // Zero or a negative number, such as the default -1, leaves the object direct.
    ObjectKind = number > 0 ? TPdfObjectKind::okIndirect : TPdfObjectKind::okDirect;
}

// ---- numbers and texts ----

void TPdfNumber::WriteBodyTo(TPdfWrite& w) {
    w.PutInteger(Value);
}

TPdfTextFacts TPdfTextFacts::System() {
    TPdfTextFacts facts;
    facts.DbcsEnabled = true;
    // These are the bytes that start multi-byte UTF-8 sequences; ASCII and continuation bytes
    // 0x80–0xBF stay false.
    for (int b = 0xC2; b <= 0xF4; ++b) {
        facts.LeadBytes[b] = true;
    }
    return facts;
}

const TPdfTextFacts& TPdfTextFacts::Current() {
    return CurrentFacts();
}

void TPdfTextFacts::SetCurrent(const TPdfTextFacts& facts) {
    CurrentFacts() = facts;
}

void TPdfText::WriteBodyTo(TPdfWrite& w) {
    const TPdfTextFacts& facts = TPdfTextFacts::Current();
    // One lead byte anywhere switches the whole text to UTF-16. "Café" in UTF-8 holds 0xC3 and is
    // written as <FEFF…>, while "Cafe" is written as (Cafe).
    bool wide = facts.DbcsEnabled && std::any_of(Value.begin(), Value.end(), [&](char c) {
                    return facts.LeadBytes[static_cast<unsigned char>(c)];
                });
    if (wide) {
        w.PutText("<FEFF").PutUnicodeHex(Value).PutChar('>');
    } else {
        w.PutChar('(').PutEscapedText(Value).PutChar(')');
    }
}

void TPdfRawText::WriteBodyTo(TPdfWrite& w) {
    // The value is written verbatim, without delimiters or escaping, so it must already be valid
    // syntax.
    w.PutText(Value);
}

void TPdfName::WriteBodyTo(TPdfWrite& w) {
    w.PutChar('/').PutEscapedName(Value);
}

// ---- TPdfArray ----

TPdfArray::TPdfArray(TPdfObjectMgr* objectMgr, std::initializer_list<std::int32_t> numbers)
    : Mgr(objectMgr) {
    // Each number becomes an owned direct TPdfNumber, for example {0, 0, 612, 792} for a box.
    for (std::int32_t n : numbers) {
        Append(std::make_unique<TPdfNumber>(n));
    }
}

TPdfArray::TPdfArray(TPdfObjectMgr* objectMgr, std::initializer_list<std::string_view> names)
    : Mgr(objectMgr) {
    for (std::string_view name : names) {
        Append(std::make_unique<TPdfName>(std::string(name)));
    }
}

TPdfArray::~TPdfArray() {
    // Items go in list order.
    for (auto& item : Items) {
        item.reset();
    }
}

void TPdfArray::WriteBodyTo(TPdfWrite& w) {
    // Every item is followed by a space: {1, 2} writes "[1 2 ]" and an empty array writes "[]".
    w.PutChar('[');
    for (auto& item : Items) {
        item->WriteInlineTo(w);
        w.PutChar(' ');
    }
    w.PutChar(']');
}

void TPdfArray::AppendOwned(std::unique_ptr<TPdfObject> object) {
    if (!object) {
        throw EPdfInvalidValue("Append");
    }
    // An indirect object belongs to its table. The pointer is released, not freed, before raising,
    // so the table's object survives.
    if (object->Kind() == TPdfObjectKind::okIndirect) {
        // Never reached through ownership transfer of a registered object; refuse it.
        object.release(); // NOLINT(bugprone-unused-return-value): owned by its table
        throw EPdfInvalidOperation("Append");
    }
    Items.push_back(std::move(object));
}

void TPdfArray::Append(TPdfObject* object) {
    if (object == nullptr) {
        throw EPdfInvalidValue("Append");
    }
    if (object->Kind() == TPdfObjectKind::okIndirect) {
        // The array holds a reference of its own, never a registered object itself: no
        // earlier item can be it, so long arrays (pages, images) are not searched each time.
        Items.push_back(std::make_unique<TPdfVirtualObject>(object->ObjectNumber()));
        return;
    }
    // This search is reached only for direct and virtual objects. An instance already held is
    // accepted quietly, so appending the same direct item twice adds nothing.
    for (auto& item : Items) {
        if (item.get() == object) {
            return;
        }
    }
    if (object->Kind() == TPdfObjectKind::okDirect) {
        throw EPdfInvalidOperation("Append");
    }
    // A virtual object that is not an item yet is not taken over: a new reference with its number
    // is appended, and the caller keeps the one given.
    Items.push_back(std::make_unique<TPdfVirtualObject>(object->ObjectNumber()));
}

TPdfName* TPdfArray::FindName(std::string_view text) const {
    for (const auto& item : Items) {
        const TPdfObject& object = *item;
        // An exact typeid match passes over TPdfText and TPdfRawText items even when their value
        // equals the text.
        if (typeid(object) == typeid(TPdfName)) {
            auto* name = static_cast<TPdfName*>(item.get());
            if (name->Value == text) {
                return name;
            }
        }
    }
    return nullptr;
}

bool TPdfArray::RemoveName(std::string_view text) {
    TPdfName* name = FindName(text);
    if (name == nullptr) {
        return false;
    }
    // FindName gives the item's address, and this search finds its position so that erase destroys
    // that item. Only the first match goes; later duplicates stay.
    auto it = std::find_if(Items.begin(), Items.end(),
                           [name](const auto& item) { return item.get() == name; });
    Items.erase(it);
    return true;
}

// ---- TPdfDictionary ----

TPdfDictionaryElement::TPdfDictionaryElement(std::string_view key,
                                             std::unique_ptr<TPdfObject> value) {
    // A null value raises before any key is built.
    if (!value) {
        throw EPdfInvalidValue("TPdfDictionaryElement");
    }
    Key = std::make_unique<TPdfName>(std::string(key));
    Value = std::move(value);
}

TPdfDictionary::~TPdfDictionary() {
    // As with arrays, this fixes the destruction order to element order.
    for (auto& element : Elements) {
        element.reset();
    }
}

void TPdfDictionary::WriteBodyTo(TPdfWrite& w) {
    // Each element takes its own line: an empty stream's dictionary writes "<<\n/Length 0\n/Filter
    // []\n>>".
    w.PutText("<<\n");
    for (auto& element : Elements) {
        element->Key->WriteInlineTo(w);
        w.PutChar(' ');
        element->Value->WriteInlineTo(w);
        w.PutChar('\n');
    }
    w.PutText(">>");
}

void TPdfDictionary::PutOwned(std::string_view key, std::unique_ptr<TPdfObject> value) {
    // Removing first keeps keys unique and moves a replaced key to the end. Putting "Length" again
    // places it after "Filter".
    Remove(key);
    if (value && value->Kind() == TPdfObjectKind::okIndirect) {
        // The indirect value stays its table's: it is released before raising, as in AppendOwned.
        value.release(); // NOLINT(bugprone-unused-return-value): owned by its table
        throw EPdfInvalidOperation("Put");
    }
    Elements.push_back(std::make_unique<TPdfDictionaryElement>(key, std::move(value)));
}

void TPdfDictionary::Put(std::string_view key, TPdfObject* value) {
    if (value != nullptr && value->Kind() == TPdfObjectKind::okDirect) {
        throw EPdfInvalidOperation("Put");
    }
    std::unique_ptr<TPdfObject> reference;
    // With a null value the pointer stays empty, and the element constructor raises after PutOwned
    // removed the key. Any other value gets a fresh reference, and the caller keeps the object
    // given.
    if (value != nullptr) {
        reference = std::make_unique<TPdfVirtualObject>(value->ObjectNumber());
    }
    PutOwned(key, std::move(reference));
}

void TPdfDictionary::Remove(std::string_view key) {
    auto it = std::find_if(Elements.begin(), Elements.end(),
                           [key](const auto& element) { return element->Key->Value == key; });
    if (it != Elements.end()) {
        Elements.erase(it);
    }
}

const TPdfDictionaryElement* TPdfDictionary::FindElement(std::string_view key) const {
    for (const auto& element : Elements) {
        if (element->Key->Value == key) {
            return element.get();
        }
    }
    return nullptr;
}

TPdfObject* TPdfDictionary::Lookup(std::string_view key) const {
    for (const auto& element : Elements) {
        if (element->Key->Value == key) {
            TPdfObject* value = element->Value.get();
            // Stored values are direct or virtual, because PutOwned refuses indirect ones. Without
            // a manager a reference gives none even though the key exists.
            if (value->Kind() == TPdfObjectKind::okVirtual) {
                return Mgr != nullptr ? Mgr->Resolve(value->ObjectNumber()) : nullptr;
            }
            return value;
        }
    }
    return nullptr;
}

std::string TPdfDictionary::TypeName() const {
    // dynamic_cast also accepts TPdfName, which derives from TPdfText, so "/Type /XObject" gives
    // "XObject".
    if (auto* text = dynamic_cast<TPdfText*>(Lookup("Type"))) {
        return text->Value;
    }
    return {};
}

// ---- compression ----

struct TPdfDeflater::TState {
    z_stream Z{};
    // Started guards deflateEnd for a failed start; Finished lets Finish run a second time without
    // ending the data again.
    bool Started = false;
    bool Finished = false;
};

TPdfDeflater::TPdfDeflater(THeapMemoryStream& output, TTuning tuning)
    : State(std::make_unique<TState>()), Output(output) {
    const bool filtered = tuning == TTuning::FilteredRows;
    // The arguments are level 7, a 15-bit zlib-format window and memory level 8; FilteredRows
    // swaps in Z_RLE. A lack of memory becomes std::bad_alloc, and any other start failure becomes
    // EMosaroError.
    const int status =
        deflateInit2(&State->Z, 7, Z_DEFLATED, 15, 8, filtered ? Z_RLE : Z_DEFAULT_STRATEGY);
    if (status == Z_MEM_ERROR) {
        throw std::bad_alloc();
    }
    if (status != Z_OK) {
        throw EMosaroError("FlateDecode: zlib cannot start compression");
    }
    State->Started = true;
}

TPdfDeflater::~TPdfDeflater() {
    // deflateEnd applies only to a z_stream that deflateInit2 accepted.
    if (State->Started) {
        deflateEnd(&State->Z);
    }
}

void TPdfDeflater::Put(const void* data, std::size_t size) {
    Run(data, size, false);
}

void TPdfDeflater::Finish() {
    if (!State->Finished) {
        Run(nullptr, 0, true);
        State->Finished = true;
    }
    // Run writes through Memory() and SetSize, not through the stream's position, so the position
    // is moved to the end here for whatever the caller writes next.
    Output.Seek(Output.Size());
}

void TPdfDeflater::Run(const void* data, std::size_t size, bool finish) {
    constexpr std::size_t Piece = 64 * 1024;
    z_stream& z = State->Z;
    // zlib counts input in 32-bit units; larger inputs are fed in slices.
    const auto* next = static_cast<const Bytef*>(data);
    std::size_t left = size;
    // avail_in is a uInt, so a 5 GiB input with a 32-bit uInt goes in as one slice of 4 GiB − 1
    // bytes and then the rest.
    constexpr std::size_t MaxSlice = std::numeric_limits<uInt>::max();
    for (;;) {
        // A new slice is given only after zlib has consumed the last one.
        if (z.avail_in == 0 && left > 0) {
            const auto slice = std::min(left, MaxSlice);
            z.next_in = const_cast<Bytef*>(next);
            z.avail_in = static_cast<uInt>(slice);
            next += slice;
            left -= slice;
        }
        // With no finish requested, this returns once all input is in. Past this point, avail_in 0
        // means left is 0 too.
        if (z.avail_in == 0 && !finish) {
            return;
        }
        // Deflate straight into the output's memory, one piece at a time.
        const auto start = static_cast<std::size_t>(Output.Size());
        // The size grows before Memory() is read, because growing may move the memory.
        Output.SetSize(start + Piece);
        z.next_out = Output.Memory() + start;
        z.avail_out = static_cast<uInt>(Piece);
        // Z_FINISH goes only with the last slice; Finish passes no data, so it asks at once.
        const int status = deflate(&z, finish && left == 0 ? Z_FINISH : Z_NO_FLUSH);
        // The piece shrinks back to what zlib produced. A 64 KiB piece with 60000 bytes unused
        // adds 5536 bytes.
        Output.SetSize(start + Piece - z.avail_out);
        if (status == Z_MEM_ERROR) {
            throw std::bad_alloc();
        }
        // Z_BUF_ERROR only means no progress was possible this round, so the loop goes on.
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
            throw EMosaroError("FlateDecode: zlib failed to compress");
        }
        if (status == Z_STREAM_END) {
            return;
        }
        if (!finish && z.avail_in == 0 && left == 0 && z.avail_out != 0) {
            return;
        }
    }
}

void PdfDeflate(const void* data, std::size_t size, THeapMemoryStream& output) {
    // This uses the Streams tuning; Finish also leaves the output positioned at its end.
    TPdfDeflater deflater(output);
    deflater.Put(data, size);
    deflater.Finish();
}

// ---- TPdfStream ----

TPdfStream::TPdfStream(TPdfStreamOwner& owner, bool unregistered) : Document(&owner) {
    // Adoption comes first, so Registered runs while Dict is still null and returns at once. A
    // throw below then leaves through ~TPdfObject.
    if (!unregistered) {
        owner.Xref().AdoptObject(*this);
    }
    // Once registered, a failure below is undone by ~TPdfObject taking the stream out again.
    TPdfObjectMgr* table = unregistered ? nullptr : &owner.Xref();
    Dict = std::make_unique<TPdfDictionary>(table);
    // This Length is a placeholder; each write sets the real size.
    Dict->Put("Length", std::make_unique<TPdfNumber>(0));
    auto filters = std::make_unique<TPdfArray>(table);
    // Without compression 1 the filter array stays empty and is removed when the stream is
    // written.
    if (owner.StreamCompression() == 1) {
        filters->Append(std::make_unique<TPdfName>("FlateDecode"));
    }
    Dict->Put("Filter", std::move(filters));
    ContentStream = std::make_unique<THeapMemoryStream>();
    WriterCodePage = owner.CodePage();
}

TPdfWrite& TPdfStream::ContentWriter() const {
    if (!Writer) {
        Writer = std::make_unique<TPdfWrite>(*ContentStream, WriterCodePage);
        // The new writer continues the count: after a settle at 1200 bytes it reports 1200, so
        // ContentSize stays right.
        Writer->SetFlushedPosition(SettledPosition);
    }
    return *Writer;
}

void TPdfStream::Settle() {
    if (Writer) {
        // Flushing before reading Position makes the settled position count every byte written.
        Writer->Flush();
        SettledPosition = Writer->Position();
        Writer.reset();
    }
    ContentStream->ShrinkToFit();
}

TPdfStream::~TPdfStream() = default;

void TPdfStream::RegisterWithOwner() {
    Document->Xref().AdoptObject(*this);
}

void TPdfStream::Registered(TPdfObjectMgr& table) {
    // Registration from the constructor comes before the containers exist.
    if (Dict == nullptr) {
        return;
    }
    // Containers made without a table get it now, so references in them resolve through Lookup.
    Dict->SetObjectMgr(&table);
    if (TPdfArray* filters = FilterArray()) {
        filters->SetObjectMgr(&table);
    }
}

TPdfArray* TPdfStream::FilterArray() const {
    const TPdfDictionaryElement* element = Dict->FindElement("Filter");
    // This gives none when "Filter" holds a single name rather than an array.
    return element != nullptr ? dynamic_cast<TPdfArray*>(element->Value.get()) : nullptr;
}

void TPdfStream::SetFinalContent(std::unique_ptr<TPdfStreamContent> content) {
    FinalContent = std::move(content);
    // Settling releases the memory writer, since WriteBodyTo will not use the collected bytes once
    // final content is set.
    Settle();
}

std::int64_t TPdfStream::ContentSize() const {
    if (FinalContent) {
        return FinalContent->Size();
    }
    return Writer ? Writer->Position() : SettledPosition;
}

void TPdfStream::WriteFinalHeadTo(TPdfWrite& w) {
    auto* length = dynamic_cast<TPdfNumber*>(Dict->Lookup("Length"));
    if (length == nullptr) {
        length = Dict->Put("Length", std::make_unique<TPdfNumber>(0));
    }
    const std::int64_t size = FinalContent->Size();
    // Length is an int32, so content past 2^31 − 1 bytes cannot be described.
    if (size > std::numeric_limits<std::int32_t>::max()) {
        throw EPdfInvalidValue("WriteValueTo: stream longer than 2 GiB");
    }
    length->Value = static_cast<std::int32_t>(size);
    // An empty filter array is dropped so that no "/Filter []" is written for unfiltered final
    // content.
    if (TPdfArray* filters = FilterArray(); filters != nullptr && filters->ItemCount() == 0) {
        Dict->Remove("Filter");
    }
    Dict->WriteInlineTo(w);
    w.PutText("\nstream\n");
}

void TPdfStream::WriteBodyTo(TPdfWrite& w) {
    auto* length = dynamic_cast<TPdfNumber*>(Dict->Lookup("Length"));
    if (length == nullptr) {
        length = Dict->Put("Length", std::make_unique<TPdfNumber>(0));
    }
    if (FinalContent) {
        WriteFinalHeadTo(w);
        // The flush makes FlushedPosition exact. The content then bypasses the writer's buffer,
        // and advancing the position by its size keeps later offsets right.
        w.Flush();
        const std::int64_t start = w.FlushedPosition();
        FinalContent->WriteTo(w.Destination());
        w.SetFlushedPosition(start + FinalContent->Size());
        w.PutText("\nendstream");
        return;
    }
    if (Writer) {
        // The flush puts every byte written so far into ContentStream before its memory is read.
        Writer->Flush();
    }
    std::int64_t size = ContentSize();
    const std::uint8_t* bytes = ContentStream->Memory();
    TPdfArray* filters = FilterArray();
    if (filters != nullptr && filters->FindName("FlateDecode") != nullptr) {
        // Content of 100 bytes or more is deflated. An 80-byte content instead has FlateDecode
        // taken out of the stream's own array, and "Filter" is dropped if the array is left empty.
        if (size >= MinCompressedStreamSize) {
            THeapMemoryStream packed;
            PdfDeflate(bytes, static_cast<std::size_t>(size), packed);
            if (packed.Size() > std::numeric_limits<std::int32_t>::max()) {
                throw EPdfInvalidValue("WriteValueTo: stream longer than 2 GiB");
            }
            length->Value = static_cast<std::int32_t>(packed.Size());
            Dict->WriteInlineTo(w);
            w.PutText("\nstream\n");
            w.PutBytes(packed.Memory(), static_cast<std::size_t>(packed.Size()));
            w.PutText("\nendstream");
            return;
        }
        filters->RemoveName("FlateDecode");
    }
    if (size > std::numeric_limits<std::int32_t>::max()) {
        throw EPdfInvalidValue("WriteValueTo: stream longer than 2 GiB");
    }
    length->Value = static_cast<std::int32_t>(size);
    if (filters != nullptr && filters->ItemCount() == 0) {
        Dict->Remove("Filter");
    }
    Dict->WriteInlineTo(w);
    w.PutText("\nstream\n");
    w.PutBytes(bytes, static_cast<std::size_t>(size));
    w.PutText("\nendstream");
}

// ---- objects written ahead ----

std::unique_ptr<TPdfWrittenObject> TPdfWrittenObject::WriteAhead(TPdfObject& object,
                                                                 std::int32_t codePage) {
    std::unique_ptr<TPdfWrittenObject> written(new TPdfWrittenObject());
    THeapMemoryStream bytes;
    TPdfWrite w(bytes, codePage);
    auto* stream = dynamic_cast<TPdfStream*>(&object);
    if (stream != nullptr) {
        // The size is taken before the final content is moved out, because afterwards ContentSize
        // would fall back to the memory content.
        written->FContentSize = stream->ContentSize();
    }
    if (stream != nullptr && stream->FinalContent) {
        // With final content only the head is stored; otherwise the whole body is written now,
        // with memory content deflated as it would be at save time.
        stream->WriteFinalHeadTo(w);
    } else {
        object.WriteBodyTo(w);
    }
    w.Flush();
    written->FHead.assign(reinterpret_cast<const char*>(bytes.Memory()),
                          static_cast<std::size_t>(bytes.Size()));
    if (stream != nullptr) {
        // The stream gives up its final content, so only the written object copies those bytes
        // later.
        written->FFinalContent = std::move(stream->FinalContent);
    }
    return written;
}

TPdfWrittenObject::~TPdfWrittenObject() = default;

void TPdfWrittenObject::WriteBodyTo(TPdfWrite& w) {
    // The head is copied, and any final content follows it in the same way as in
    // TPdfStream::WriteBodyTo.
    w.PutBytes(FHead.data(), FHead.size());
    if (FFinalContent) {
        w.Flush();
        const std::int64_t start = w.FlushedPosition();
        FFinalContent->WriteTo(w.Destination());
        w.SetFlushedPosition(start + FFinalContent->Size());
        w.PutText("\nendstream");
    }
}

} // namespace mosaro
