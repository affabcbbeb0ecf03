#pragma once

#include "pdf/HeapMemoryStream.h"
#include "pdf/PdfWrite.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mosaro {

class TPdfObjectMgr;

enum class TPdfObjectKind : std::uint8_t {
    okDirect = 0,   // written in place wherever it is used
    okIndirect = 1, // registered with a table; written once at the top level, else referenced
    okVirtual = 2,  // stands for an indirect object by its number; always a reference
};

// Base of every value of an output file. Objects are not copyable: containers and the
// cross-reference table own them through std::unique_ptr.
class TPdfObject {
public:
    TPdfObject() = default;
    TPdfObject(const TPdfObject&) = delete;
    TPdfObject& operator=(const TPdfObject&) = delete;
    virtual ~TPdfObject();

    // The object's own syntax; the base writes nothing.
    virtual void WriteBodyTo(TPdfWrite& w);

    // Where the object is used: its body when direct, else a reference "N 0 R".
    void WriteInlineTo(TPdfWrite& w);
    // The top-level definition "N 0 obj\n...\nendobj\n"; only for indirect objects.
    void WriteValueTo(TPdfWrite& w);

    TPdfObjectKind Kind() const { return ObjectKind; }
    std::int32_t ObjectNumber() const { return Number; }
    std::int32_t GenerationNumber() const { return Generation; }

protected:
    explicit TPdfObject(TPdfObjectKind kind, std::int32_t number)
        : ObjectKind(kind), Number(number) {}

    // Called once the object has been entered into a table, after its number was assigned.
    virtual void Registered(TPdfObjectMgr& table);

private:
    friend class TPdfXref;
    friend class TPdfXrefEntry;
    // Number > 0 makes the object indirect, anything else direct.
    void AssignNumber(std::int32_t number);

    TPdfObjectKind ObjectKind = TPdfObjectKind::okDirect;
    std::int32_t Number = -1;
    std::int32_t Generation = 0;
    // The table that owns this object once registered. Destroying a registered object by any
    // other way (a constructor that failed after registering) takes it out of the table.
    TPdfObjectMgr* Table = nullptr;
};

// The registry of indirect objects; the cross-reference table is its implementation.
class TPdfObjectMgr {
public:
    TPdfObjectMgr() = default;
    TPdfObjectMgr(const TPdfObjectMgr&) = delete;
    TPdfObjectMgr& operator=(const TPdfObjectMgr&) = delete;
    virtual ~TPdfObjectMgr() = default;

    // Registers a direct object and takes it over; the pointer is moved from only on success.
    // Raises EPdfInvalidOperation "AddObject" for a missing or a not direct object.
    virtual TPdfObject* AddObject(std::unique_ptr<TPdfObject>&& object) = 0;
    // The registered object with this number, or none.
    virtual TPdfObject* Resolve(std::int32_t objectNumber) const = 0;

protected:
    friend class TPdfObject;
    friend class TPdfStream;
    // Registers an object that is still being constructed and owns itself through the table.
    virtual TPdfObject* AdoptObject(TPdfObject& object) = 0;
    // The object is being destroyed by someone other than the table.
    virtual void Forget(TPdfObject& object) = 0;
};

class TPdfVirtualObject : public TPdfObject {
public:
    explicit TPdfVirtualObject(std::int32_t objectNumber)
        : TPdfObject(TPdfObjectKind::okVirtual, objectNumber) {}
};

class TPdfNumber : public TPdfObject {
public:
    explicit TPdfNumber(std::int32_t value) : Value(value) {}
    void WriteBodyTo(TPdfWrite& w) override;
    std::int32_t Value;
};

// The two facts of the operating system that decide how a text is written: whether
// double-byte character sets are enabled, and which bytes lead a multi-byte character.
// A text holding a lead byte is written as UTF-16, others as a literal string. On Linux the
// system code page is UTF-8, whose lead bytes are 0xC2 to 0xF4; tests may set other facts.
struct TPdfTextFacts {
    bool DbcsEnabled = true;
    std::array<bool, 256> LeadBytes{};

    static TPdfTextFacts System();
    static const TPdfTextFacts& Current();
    static void SetCurrent(const TPdfTextFacts& facts);
};

class TPdfText : public TPdfObject {
public:
    explicit TPdfText(std::string value) : Value(std::move(value)) {}
    void WriteBodyTo(TPdfWrite& w) override;
    // Bytes in the document's code page.
    std::string Value;
};

class TPdfRawText : public TPdfText {
public:
    using TPdfText::TPdfText;
    void WriteBodyTo(TPdfWrite& w) override;
};

class TPdfName : public TPdfText {
public:
    using TPdfText::TPdfText;
    void WriteBodyTo(TPdfWrite& w) override;
};

class TPdfArray : public TPdfObject {
public:
    explicit TPdfArray(TPdfObjectMgr* objectMgr) : Mgr(objectMgr) {}
    TPdfArray(TPdfObjectMgr* objectMgr, std::initializer_list<std::int32_t> numbers);
    TPdfArray(TPdfObjectMgr* objectMgr, std::initializer_list<std::string_view> names);
    ~TPdfArray() override;

    void WriteBodyTo(TPdfWrite& w) override;

    // Takes a direct object over and returns it. A virtual object is taken as it is.
    template <class T>
    T* Append(std::unique_ptr<T> object) {
        T* raw = object.get();
        AppendOwned(std::unique_ptr<TPdfObject>(std::move(object)));
        return raw;
    }
    // Nothing when this very instance is already an item; an indirect or virtual object is
    // appended as a new reference to it. A direct object that is not an item yet must be
    // handed over by std::unique_ptr: by pointer it raises EPdfInvalidOperation "Append".
    void Append(TPdfObject* object);

    // The first item that is a TPdfName (not another text class) with exactly this value.
    TPdfName* FindName(std::string_view text) const;
    // Destroys the item that FindName finds; false when there is none.
    bool RemoveName(std::string_view text);

    std::size_t ItemCount() const { return Items.size(); }
    TPdfObject* Item(std::size_t index) const { return Items.at(index).get(); }
    TPdfObjectMgr* ObjectMgr() const { return Mgr; }
    void SetObjectMgr(TPdfObjectMgr* objectMgr) { Mgr = objectMgr; }

private:
    void AppendOwned(std::unique_ptr<TPdfObject> object);

    std::vector<std::unique_ptr<TPdfObject>> Items;
    TPdfObjectMgr* Mgr;
};

class TPdfDictionaryElement {
public:
    // A missing value raises EPdfInvalidValue "TPdfDictionaryElement".
    TPdfDictionaryElement(std::string_view key, std::unique_ptr<TPdfObject> value);
    std::unique_ptr<TPdfName> Key;
    std::unique_ptr<TPdfObject> Value;
};

class TPdfDictionary : public TPdfObject {
public:
    explicit TPdfDictionary(TPdfObjectMgr* objectMgr) : Mgr(objectMgr) {}
    ~TPdfDictionary() override;

    void WriteBodyTo(TPdfWrite& w) override;

    // Removes the key, then appends it with the value, which the dictionary takes over
    // (a virtual object included). Returns the value. A missing value raises
    // EPdfInvalidValue "TPdfDictionaryElement" after the key was removed.
    template <class T>
    T* Put(std::string_view key, std::unique_ptr<T> value) {
        T* raw = value.get();
        PutOwned(key, std::unique_ptr<TPdfObject>(std::move(value)));
        return raw;
    }
    // Puts a reference to an indirect (or virtual) object, which stays with its owner.
    // A direct object must be handed over by std::unique_ptr: by pointer it raises
    // EPdfInvalidOperation "Put", and a missing one EPdfInvalidValue "TPdfDictionaryElement".
    void Put(std::string_view key, TPdfObject* value);
    // Destroys the element with this key, if any.
    void Remove(std::string_view key);
    // The value under the key; a reference is resolved through the object manager (none
    // without one). None when the key is absent.
    TPdfObject* Lookup(std::string_view key) const;
    // The element with exactly this key, or none.
    const TPdfDictionaryElement* FindElement(std::string_view key) const;
    // The text of the "Type" value, or empty.
    std::string TypeName() const;

    std::size_t ElementCount() const { return Elements.size(); }
    const TPdfDictionaryElement& Element(std::size_t index) const { return *Elements.at(index); }
    TPdfObjectMgr* ObjectMgr() const { return Mgr; }
    void SetObjectMgr(TPdfObjectMgr* objectMgr) { Mgr = objectMgr; }

private:
    void PutOwned(std::string_view key, std::unique_ptr<TPdfObject> value);

    std::vector<std::unique_ptr<TPdfDictionaryElement>> Elements;
    TPdfObjectMgr* Mgr;
};

// What a stream needs of the document it is made for: the table that registers it, whether
// new streams get the FlateDecode filter, and the code page of its writer.
class TPdfStreamOwner {
public:
    virtual TPdfObjectMgr& Xref() = 0;
    virtual std::uint8_t StreamCompression() const = 0;
    virtual std::int32_t CodePage() const = 0;

protected:
    TPdfStreamOwner() = default;
    TPdfStreamOwner(const TPdfStreamOwner&) = default;
    TPdfStreamOwner& operator=(const TPdfStreamOwner&) = default;
    ~TPdfStreamOwner() = default;
};

// Contents shorter than this are written without compression.
inline constexpr std::int64_t MinCompressedStreamSize = 100;

// Deflates bytes in zlib format at level 7, 15-bit window, memory level 8, default strategy,
// appending to the output stream. Raises std::bad_alloc when zlib runs out of memory and
// EMosaroError for any other zlib failure.
void PdfDeflate(const void* data, std::size_t size, THeapMemoryStream& output);

// The same compression fed a piece at a time, so that the input never has to be whole in
// memory. The output does not depend on how the input is cut into pieces.
class TPdfDeflater {
public:
    // How the data is deflated: as every stream always was, or tuned for rows that went
    // through PNG's row filters, where a photo's rows become small values with few repeats far
    // apart: zlib's run-length strategy codes them as small as its searches do, four times
    // faster.
    enum class TTuning { Streams, FilteredRows };

    explicit TPdfDeflater(THeapMemoryStream& output, TTuning tuning = TTuning::Streams);
    TPdfDeflater(const TPdfDeflater&) = delete;
    TPdfDeflater& operator=(const TPdfDeflater&) = delete;
    ~TPdfDeflater();

    void Put(const void* data, std::size_t size);
    // Ends the compressed data; nothing may be put afterwards.
    void Finish();

private:
    void Run(const void* data, std::size_t size, bool finish);

    struct TState;
    std::unique_ptr<TState> State;
    THeapMemoryStream& Output;
};

class TPdfStreamContent;

// A dictionary and content bytes collected in memory. With Unregistered false the document's
// table registers the stream in its constructor and owns it from then on: create it with
// NewRegistered. With Unregistered true it stays direct; it may join the table later, through
// the table's AddObject or, from a derived constructor, through RegisterWithOwner.
class TPdfStream : public TPdfObject {
public:
    TPdfStream(TPdfStreamOwner& owner, bool unregistered);
    ~TPdfStream() override;

    void WriteBodyTo(TPdfWrite& w) override;

    TPdfDictionary& Dictionary() const { return *Dict; }
    // The array under "Filter"; none once that entry has been removed or holds something else.
    // Looked up each time, so that no pointer outlives a replaced entry.
    TPdfArray* FilterArray() const;
    // Made when first asked for after the stream was made or settled.
    TPdfWrite& ContentWriter() const;
    THeapMemoryStream& Content() const { return *ContentStream; }
    TPdfStreamOwner& Owner() const { return *Document; }

    // Makes the stream's content bytes that already are in their final, filtered form and
    // live elsewhere (a spool file, a source file); they are copied when the stream is
    // written, and the content collected in memory is not used. The filter entries must
    // already say what the bytes are.
    void SetFinalContent(std::unique_ptr<TPdfStreamContent> content);
    // The bytes the content will have when written; compression may make them fewer.
    std::int64_t ContentSize() const;
    // The content collected so far is complete for now (its page is done): the writer is
    // flushed and let go and the bytes take no more memory than they need. A long document
    // keeps many finished streams; writing may still go on later.
    void Settle();

protected:
    friend class TPdfWrittenObject;
    // Enters this stream into its owner's table; the table owns it from then on.
    void RegisterWithOwner();
    void Registered(TPdfObjectMgr& table) override;

private:
    // With final content: the length and filter entries it needs, the dictionary and the line
    // that starts the content.
    void WriteFinalHeadTo(TPdfWrite& w);

    TPdfStreamOwner* Document;
    std::unique_ptr<TPdfDictionary> Dict;
    std::unique_ptr<THeapMemoryStream> ContentStream;
    mutable std::unique_ptr<TPdfWrite> Writer;
    // The writer's position when it was let go, where a new one goes on.
    std::int64_t SettledPosition = 0;
    std::int32_t WriterCodePage = 0;
    std::unique_ptr<TPdfStreamContent> FinalContent;
};

// A stream that may be registered and looked up as an XObject (images derive from it).
class TPdfXObject : public TPdfStream {
public:
    using TPdfStream::TPdfStream;
};

// An indirect object kept as the bytes of its body, written ahead: a finished part of a long
// document takes a few hundred bytes instead of a tree of objects. The bytes are exactly those
// the object would have written. A stream's final content stays where it waits and is copied
// between its dictionary and "endstream" when the file is written.
class TPdfWrittenObject : public TPdfObject {
public:
    // The object's body, written now with the code page given; the object is spent (a stream
    // gives up its final content) and is to be replaced by the result.
    static std::unique_ptr<TPdfWrittenObject> WriteAhead(TPdfObject& object, std::int32_t codePage);
    ~TPdfWrittenObject() override;

    void WriteBodyTo(TPdfWrite& w) override;
    // A stream's content size, for estimates of the file's size; 0 for other objects.
    std::int64_t ContentSize() const { return FContentSize; }

private:
    TPdfWrittenObject() = default;

    // The whole body, or what comes before the final content.
    std::string FHead;
    std::unique_ptr<TPdfStreamContent> FFinalContent;
    std::int64_t FContentSize = 0;
};

[[noreturn]] void ThrowNotRegistered();

// Makes an object whose constructor registers it with a table, which owns it from then on.
// Raises EPdfInvalidOperation "AddObject" (and frees the object) when the constructor did not
// register it.
template <class T, class... Args>
T* NewRegistered(Args&&... args) {
    auto object = std::make_unique<T>(std::forward<Args>(args)...);
    if (object->Kind() != TPdfObjectKind::okIndirect) {
        ThrowNotRegistered();
    }
    return object.release();
}

} // namespace mosaro
