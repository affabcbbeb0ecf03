/*
 * Tests the PDF object model. It covers how numbers, texts, names, arrays and dictionaries write
 * their syntax, and how a TPdfXref numbers indirect objects and writes them as references or
 * definitions. It also covers how TPdfStream chooses its filters, deflates its content and settles
 * it. The written form of text depends on the current TPdfTextFacts, which one fixture replaces
 * and then restores. Helpers turn objects into strings (Inline, Written), and streams are
 * registered with a fake owner whose Compression value and Table the streams follow.
 */
#include "pdf/PdfObjects.h"

#include "pdf/PdfErrors.h"
#include "pdf/PdfXref.h"
#include "tests/pdf/PdfTestSupport.h"

#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <stdexcept>

namespace mosaro {
namespace {

using test::Inflate;
using test::Inline;
using test::MessageOf;
using test::TFakeStreamOwner;
using test::Written;

TEST(PdfObjects, ValuesWriteTheirSyntax) {
    TPdfNumber number(-5);
    TPdfText empty("");
    TPdfText escaped("a(b)c\\");
    TPdfText lines("x\r\ny");
    TPdfRawText raw("%PDF-1.3\n");
    TPdfName spaced("a b");
    TPdfName accented("caf\xE9");
    TPdfArray emptyArray(nullptr);
    TPdfArray names(nullptr, {"PDF", "Text", "ImageC"});
    TPdfArray numbers(nullptr, {0, 0, 595, 842});
    TPdfDictionary emptyDictionary(nullptr);
    TPdfDictionary nested(nullptr);
    nested.Put("A", std::make_unique<TPdfDictionary>(nullptr))
        ->Put("B", std::make_unique<TPdfNumber>(1));
    nested.Put("C", std::make_unique<TPdfArray>(nullptr));

    struct Case {
        TPdfObject& object;
        const char* text;
    };
    // Texts escape parentheses and backslashes, and CR LF turns into a lone escaped \n. Names keep
    // a space but write byte 0xE9 as #E9. Each array item ends with a space, and each dictionary
    // entry ends its own line.
    const Case cases[] = {
        {number, "-5"},
        {empty, "()"},
        {escaped, R"x((a\(b\)c\\))x"},
        {lines, "(x\\ny)"},
        {raw, "%PDF-1.3\n"},
        {spaced, "/a b"},
        {accented, "/caf#E9"},
        {emptyArray, "[]"},
        {names, "[/PDF /Text /ImageC ]"},
        {numbers, "[0 0 595 842 ]"},
        {emptyDictionary, "<<\n>>"},
        {nested, "<<\n/A <<\n/B 1\n>>\n/C []\n>>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Inline(c.object), c.text);
    }
}

// Restores the system's text facts after a test that injects others.
class PdfTextForm : public ::testing::Test {
protected:
    // TearDown runs even after a failed expectation, so later tests see the system facts again.
    void TearDown() override { TPdfTextFacts::SetCurrent(TPdfTextFacts::System()); }
};

TEST_F(PdfTextForm, LeadBytesChooseUtf16Hex) {
    TPdfText ascii("Mosaro (1)");
    TPdfText accented("Caf\xC3\xA9 \xE2\x82\xAC");
    // Pure ASCII stays a literal with its parentheses escaped. Text with non-ASCII UTF-8 becomes
    // hexadecimal UTF-16 led by FEFF.
    EXPECT_EQ(Inline(ascii), "(Mosaro \\(1\\))");
    EXPECT_EQ(Inline(accented), "<FEFF00430061006600E9002020AC>");

    // Without double-byte support every text is literal, its bytes unchanged.
    TPdfTextFacts off = TPdfTextFacts::System();
    // Only the double-byte switch changes; every other fact stays the system's.
    off.DbcsEnabled = false;
    TPdfTextFacts::SetCurrent(off);
    EXPECT_EQ(Inline(accented), "(Caf\xC3\xA9 \xE2\x82\xAC)");

    // Other lead bytes (a double-byte system): only texts holding one of them are widened,
    // through the writer's code page.
    TPdfTextFacts other;
    // Only byte 0x81 is marked as a lead byte, and the accented text holds none, so it stays a
    // literal.
    other.LeadBytes[0x81] = true;
    TPdfTextFacts::SetCurrent(other);
    EXPECT_EQ(Inline(accented), "(Caf\xC3\xA9 \xE2\x82\xAC)");
    TPdfText lead("\x81");
    // The second argument gives the writer code page 1252, through which the lead-byte text is
    // widened.
    EXPECT_EQ(Written([&](TPdfWrite& w) { lead.WriteInlineTo(w); }, 1252), "<FEFF0081>");
}

TEST(PdfObjects, DictionaryKeysKeepInsertionOrderAndRePutMovesToTheEnd) {
    TPdfDictionary d(nullptr);
    d.Put("Type", std::make_unique<TPdfName>("Page"));
    d.Put("Count", std::make_unique<TPdfNumber>(1));
    d.Put("Kids", std::make_unique<TPdfArray>(nullptr));
    // Putting Type again drops the old entry and appends the new one, so Type now comes last.
    d.Put("Type", std::make_unique<TPdfName>("Pages"));
    EXPECT_EQ(Inline(d), "<<\n/Count 1\n/Kids []\n/Type /Pages\n>>");
    EXPECT_EQ(d.TypeName(), "Pages");
    d.Remove("Kids");
    // Removing a key that is absent changes nothing.
    d.Remove("Absent");
    EXPECT_EQ(Inline(d), "<<\n/Count 1\n/Type /Pages\n>>");
    EXPECT_EQ(d.Lookup("Kids"), nullptr);
    // A dictionary without Type gives an empty type name.
    EXPECT_EQ(TPdfDictionary(nullptr).TypeName(), "");

    // A missing value is refused after the old element went.
    EXPECT_EQ(MessageOf<EPdfInvalidValue>([&] { d.Put("Count", std::unique_ptr<TPdfObject>()); }),
              "TPdfDictionaryElement");
    // Count is gone even though the Put threw, because the old entry is removed before the value
    // is checked.
    EXPECT_EQ(Inline(d), "<<\n/Type /Pages\n>>");
    // Keys are compared exactly.
    EXPECT_EQ(d.Lookup("type"), nullptr);
}

TEST(PdfObjects, ReferencesResolveOnlyThroughAnObjectManager) {
    TPdfXref xref;
    auto* target = xref.AddObject(std::make_unique<TPdfNumber>(42));
    TPdfDictionary withTable(&xref);
    TPdfDictionary without(nullptr);
    // An indirect object put by pointer is stored as a reference, and the dictionary writes it as
    // "1 0 R".
    withTable.Put("N", target);
    without.Put("N", target);
    EXPECT_EQ(Inline(withTable), "<<\n/N 1 0 R\n>>");
    EXPECT_EQ(withTable.Lookup("N"), target);
    // Without an object manager the reference cannot be resolved, so Lookup returns null.
    EXPECT_EQ(without.Lookup("N"), nullptr);
    // A direct object by pointer cannot be owned, so it is refused.
    TPdfNumber loose(1);
    EXPECT_EQ(MessageOf<EPdfInvalidOperation>([&] { withTable.Put("X", &loose); }), "Put");
}

TEST(PdfObjects, ArrayInstanceRuleAndNames) {
    TPdfXref xref;
    auto* indirect = xref.AddObject(std::make_unique<TPdfDictionary>(&xref));
    TPdfArray a(&xref);
    auto* direct = a.Append(std::make_unique<TPdfNumber>(5));
    // Appending the same direct instance again adds nothing, because an array holds a direct
    // object only once.
    a.Append(direct); // the same instance again: nothing
    a.Append(indirect);
    // An indirect object may be referenced any number of times, and each append writes another "1
    // 0 R".
    a.Append(indirect); // two references
    EXPECT_EQ(Inline(a), "[5 1 0 R 1 0 R ]");
    TPdfNumber loose(1);
    EXPECT_EQ(MessageOf<EPdfInvalidOperation>([&] { a.Append(&loose); }), "Append");

    TPdfArray filters(nullptr);
    filters.Append(std::make_unique<TPdfText>("FlateDecode"));
    // FindName matches names only, never texts with the same letters.
    EXPECT_EQ(filters.FindName("FlateDecode"), nullptr); // only names match
    filters.Append(std::make_unique<TPdfName>("FlateDecode"));
    filters.Append(std::make_unique<TPdfName>("DCTDecode"));
    EXPECT_EQ(filters.FindName("flatedecode"), nullptr);
    // RemoveName takes out the one matching name and reports whether it found one. The text entry
    // stays.
    EXPECT_TRUE(filters.RemoveName("FlateDecode"));
    EXPECT_FALSE(filters.RemoveName("FlateDecode"));
    EXPECT_EQ(Inline(filters), "[(FlateDecode) /DCTDecode ]");
}

TEST(PdfObjects, IndirectObjectsAreReferencedAndDefinedOnce) {
    TPdfXref xref;
    TPdfNumber direct(3);
    EXPECT_EQ(MessageOf<EPdfInvalidOperation>(
                  [&] { Written([&](TPdfWrite& w) { direct.WriteValueTo(w); }); }),
              "WriteValueTo");
    EXPECT_EQ(Written([&](TPdfWrite& w) {
                  try {
                      direct.WriteValueTo(w);
                  } catch (const EPdfInvalidOperation&) {
                  }
              }),
              "");
    auto* object = xref.AddObject(
        std::make_unique<TPdfArray>(&xref, std::initializer_list<std::int32_t>{1, 2}));
    EXPECT_EQ(object->Kind(), TPdfObjectKind::okIndirect);
    // Inline writes the reference, while WriteValueTo writes the numbered definition with its
    // value.
    EXPECT_EQ(Inline(*object), "1 0 R");
    EXPECT_EQ(Written([&](TPdfWrite& w) { object->WriteValueTo(w); }), "1 0 obj\n[1 2 ]\nendobj\n");
    TPdfVirtualObject reference(12);
    // A TPdfVirtualObject writes a reference built only from the number it was given.
    EXPECT_EQ(Inline(reference), "12 0 R");
}

// The stream's text for a content of the given size, written as object 1.
struct WrittenStream {
    std::string text;
    std::string dictionary;
    std::string content;
};

// Splits at "\nstream\n" (8 characters) and at the last "\nendstream\nendobj\n", so content holds
// exactly the bytes between them.
WrittenStream WriteStream(TPdfStream& stream) {
    WrittenStream result;
    result.text = Written([&](TPdfWrite& w) { stream.WriteValueTo(w); });
    auto open = result.text.find("\nstream\n");
    auto close = result.text.rfind("\nendstream\nendobj\n");
    result.dictionary = result.text.substr(0, open);
    result.content = result.text.substr(open + 8, close - open - 8);
    return result;
}

TEST(PdfStream, TwelveBytesAreWrittenPlainWithoutFilter) {
    TFakeStreamOwner owner;
    for (int i = 0; i < 6; ++i) {
        owner.Table.AddObject(std::make_unique<TPdfNumber>(i));
    }
    auto* stream = NewRegistered<TPdfStream>(owner, false);
    // The six numbers take 1 to 6, so the stream becomes object 7.
    EXPECT_EQ(stream->ObjectNumber(), 7);
    stream->ContentWriter().PutText("q 1 0 0 1 Q\n");
    // /Length 12 counts only the content; the newline before endstream is not part of it.
    EXPECT_EQ(Written([&](TPdfWrite& w) { stream->WriteValueTo(w); }),
              "7 0 obj\n<<\n/Length 12\n>>\nstream\nq 1 0 0 1 Q\n\nendstream\nendobj\n");
}

// A finished page's content gives back its writer and spare room; writing may go on after it
// and the stream is written as if it had never been settled.
TEST(PdfStream, SettlingKeepsTheBytesAndFreesTheSpareRoom) {
    TFakeStreamOwner owner;
    auto* settled = NewRegistered<TPdfStream>(owner, false);
    auto* plain = NewRegistered<TPdfStream>(owner, false);
    settled->ContentWriter().PutText("q 1 0 0 1 cm\n");
    settled->Settle();
    // Settling trims the content's spare room down to its size.
    EXPECT_EQ(settled->Content().Capacity(), settled->Content().Size());
    EXPECT_EQ(settled->ContentSize(), 13);
    // Writing goes on after settling, so the two streams end up with the same bytes.
    settled->ContentWriter().PutText("Q\n");
    plain->ContentWriter().PutText("q 1 0 0 1 cm\nQ\n");
    EXPECT_EQ(Written([&](TPdfWrite& w) { settled->WriteBodyTo(w); }),
              Written([&](TPdfWrite& w) { plain->WriteBodyTo(w); }));
}

TEST(PdfStream, CompressesFromOneHundredBytes) {
    struct Case {
        std::size_t size;
        bool compressed;
    };
    // The threshold is 100 bytes: 0 and 99 bytes stay plain, while 100 and 5000 are deflated.
    for (Case c : {Case{0, false}, Case{99, false}, Case{100, true}, Case{5000, true}}) {
        TFakeStreamOwner owner;
        auto* stream = NewRegistered<TPdfStream>(owner, false);
        std::string content(c.size, 'a');
        for (std::size_t i = 0; i < content.size(); ++i) {
            // The letters a to g repeat, so the content compresses and inflates back to a known
            // text.
            content[i] = static_cast<char>('a' + i % 7);
        }
        stream->ContentWriter().PutText(content);
        for (int round = 0; round < 2; ++round) { // a second save behaves the same
            WrittenStream written = WriteStream(*stream);
            if (c.compressed) {
                EXPECT_EQ(Inflate(written.content, c.size), content);
                // Once compressed, /Length is the deflated size and the dictionary gains
                // FlateDecode.
                EXPECT_EQ(written.dictionary, "1 0 obj\n<<\n/Length " +
                                                  std::to_string(written.content.size()) +
                                                  "\n/Filter [/FlateDecode ]\n>>");
            } else {
                EXPECT_EQ(written.content, content);
                EXPECT_EQ(written.dictionary,
                          "1 0 obj\n<<\n/Length " + std::to_string(c.size) + "\n>>");
            }
        }
    }
}

TEST(PdfStream, FiltersFollowTheOwnersChoices) {
    TFakeStreamOwner owner;
    // With Compression 0 no filter is added, even for 500 bytes.
    owner.Compression = 0;
    auto* plain = NewRegistered<TPdfStream>(owner, false);
    plain->ContentWriter().PutText(std::string(500, 'x'));
    EXPECT_EQ(WriteStream(*plain).dictionary, "1 0 obj\n<<\n/Length 500\n>>");

    // An owner's own filter stays, whatever the content's size; keys it adds follow.
    owner.Compression = 1;
    auto* jpeg = NewRegistered<TPdfStream>(owner, false);
    jpeg->Dictionary().Put("Type", std::make_unique<TPdfName>("XObject"));
    // With Compression 1 the stream starts with FlateDecode in its filter array. Here it is
    // swapped for DCTDecode.
    jpeg->FilterArray()->RemoveName("FlateDecode");
    jpeg->FilterArray()->Append(std::make_unique<TPdfName>("DCTDecode"));
    jpeg->ContentWriter().PutText("\xFF\xD8\xFF\xD9");
    WrittenStream written = WriteStream(*jpeg);
    EXPECT_EQ(written.dictionary,
              "2 0 obj\n<<\n/Length 4\n/Filter [/DCTDecode ]\n/Type /XObject\n>>");
    // The four bytes are written as given and not deflated.
    EXPECT_EQ(written.content, "\xFF\xD8\xFF\xD9");

    // Bytes written straight into the content stream count once the writer is told.
    auto* direct = NewRegistered<TPdfStream>(owner, false);
    // Flush moves "ab" into the content. "cdef" is then written into the content directly, after
    // it.
    direct->ContentWriter().PutText("ab").Flush();
    direct->Content().Write("cdef", 4);
    // The writer is given the content's new end, so "g" lands after "cdef".
    direct->ContentWriter().SetFlushedPosition(direct->Content().Position());
    direct->ContentWriter().PutText("g");
    EXPECT_EQ(WriteStream(*direct).content, "abcdefg");
}

TEST(PdfStream, FilterEntryRemovedOrReplacedIsNeverUsedAfterIt) {
    TFakeStreamOwner owner;
    owner.Compression = 1;
    auto* removed = NewRegistered<TPdfStream>(owner, false);
    removed->Dictionary().Remove("Filter");
    // Once the Filter entry is removed, FilterArray is null and FlateDecode is not added back, so
    // 500 bytes go out plain.
    EXPECT_EQ(removed->FilterArray(), nullptr);
    removed->ContentWriter().PutText(std::string(500, 'x'));
    const WrittenStream plain = WriteStream(*removed);
    EXPECT_EQ(plain.dictionary, "1 0 obj\n<<\n/Length 500\n>>");
    EXPECT_EQ(plain.content, std::string(500, 'x'));

    auto* replaced = NewRegistered<TPdfStream>(owner, false);
    replaced->Dictionary().Put(
        "Filter",
        std::make_unique<TPdfArray>(nullptr, std::initializer_list<std::string_view>{"DCTDecode"}));
    // The replacing array is the one used. Its string_views become names, and 200 bytes under
    // DCTDecode are not deflated.
    EXPECT_EQ(replaced->FilterArray()->ItemCount(), 1U);
    replaced->ContentWriter().PutText(std::string(200, 'y'));
    EXPECT_EQ(WriteStream(*replaced).dictionary,
              "2 0 obj\n<<\n/Length 200\n/Filter [/DCTDecode ]\n>>");

    auto* named = NewRegistered<TPdfStream>(owner, false);
    named->Dictionary().Put("Filter", std::make_unique<TPdfName>("DCTDecode"));
    // A name in place of the array gives no FilterArray and is written as it stands.
    EXPECT_EQ(named->FilterArray(), nullptr);
    named->ContentWriter().PutText("z");
    EXPECT_EQ(WriteStream(*named).dictionary, "3 0 obj\n<<\n/Length 1\n/Filter /DCTDecode\n>>");
}

TEST(PdfDeflate, OutputDoesNotDependOnHowTheInputIsCut) {
    std::string content(700000, '\0');
    std::mt19937 random(3);
    for (std::size_t i = 0; i < content.size(); ++i) {
        // In each run of 251 bytes, the first 120 change slowly and the rest are random values
        // below 7. That mixes long matches with noise.
        content[i] = static_cast<char>(i % 251 < 120 ? i / 97 : random() % 7);
    }
    THeapMemoryStream whole;
    PdfDeflate(content.data(), content.size(), whole);
    for (const std::size_t piece : {std::size_t{1}, std::size_t{3000}, std::size_t{65536}}) {
        THeapMemoryStream pieces;
        TPdfDeflater deflater(pieces);
        std::size_t done = 0;
        // The piece sizes vary. From 1 they go 1, 4, 13, 40 and so on, and the last piece is cut
        // to what remains.
        for (std::size_t step = piece; done < content.size(); step = step * 3 % 7919 + piece) {
            const std::size_t count = std::min(step, content.size() - done);
            deflater.Put(content.data() + done, count);
            done += count;
        }
        deflater.Finish();
        // Any way of cutting the input must give the same size and bytes as the one-shot
        // PdfDeflate.
        ASSERT_EQ(pieces.Size(), whole.Size()) << piece;
        EXPECT_EQ(
            std::memcmp(pieces.Memory(), whole.Memory(), static_cast<std::size_t>(whole.Size())), 0)
            << piece;
    }
}

TEST(PdfStream, LargePhotoLikeContentInflatesBack) {
    TFakeStreamOwner owner;
    auto* stream = NewRegistered<TPdfStream>(owner, false);
    // 3 MiB of a random walk within 0 to 255, in steps of -4 to 4, like smooth photo samples.
    std::string content(3 << 20, '\0');
    std::mt19937 random(7);
    int value = 128;
    for (char& c : content) {
        value = std::clamp(value + static_cast<int>(random() % 9) - 4, 0, 255);
        c = static_cast<char>(value);
    }
    stream->ContentWriter().PutBytes(content.data(), content.size());
    WrittenStream written = WriteStream(*stream);
    // The deflated content is smaller and inflates back to the original.
    EXPECT_LT(written.content.size(), content.size());
    EXPECT_EQ(Inflate(written.content, content.size()), content);
    // Level 7 with zlib's default window, memory level and strategy: compress2's bytes.
    std::string reference(compressBound(content.size()), '\0');
    uLongf referenceSize = reference.size();
    ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(reference.data()), &referenceSize,
                        reinterpret_cast<const Bytef*>(content.data()), content.size(), 7),
              Z_OK);
    reference.resize(referenceSize);
    EXPECT_TRUE(written.content == reference);
}

// A stream whose constructor fails after its base registered it.
class TFailingStream : public TPdfStream {
public:
    explicit TFailingStream(TPdfStreamOwner& owner) : TPdfStream(owner, false) {
        // The throw comes after TPdfStream's constructor has registered the stream.
        throw std::runtime_error("palette unreadable");
    }
};

// A stream that joins the table only once its own work succeeded.
class TLateStream : public TPdfStream {
public:
    explicit TLateStream(TPdfStreamOwner& owner) : TPdfStream(owner, true) {
        Dictionary().Put("Type", std::make_unique<TPdfName>("XObject"));
        // The stream registers only after its dictionary is complete.
        RegisterWithOwner();
    }
};

TEST(PdfStream, RegistrationAtConstructionNeverLeavesAFailedObject) {
    TFakeStreamOwner owner;
    owner.Table.AddObject(std::make_unique<TPdfNumber>(1));
    EXPECT_THROW(NewRegistered<TFailingStream>(owner), std::runtime_error);
    // The table still holds just the free entry and the number, so the failed stream's
    // registration was undone.
    EXPECT_EQ(owner.Table.EntryCount(), 2);
    // A stream built with true is refused when NewRegistered tries to add it, and the table again
    // stays at two entries.
    EXPECT_EQ(MessageOf<EPdfInvalidOperation>([&] { NewRegistered<TPdfStream>(owner, true); }),
              "AddObject");
    EXPECT_EQ(owner.Table.EntryCount(), 2);

    auto* late = NewRegistered<TLateStream>(owner);
    // The late stream takes 2, the number the failed stream left free.
    EXPECT_EQ(late->ObjectNumber(), 2);
    EXPECT_EQ(owner.Table.Resolve(2), late);
    // Once registered, its dictionary resolves references through the owner's table.
    EXPECT_EQ(late->Dictionary().ObjectMgr(), &owner.Table);

    // A direct stream joins through AddObject and then resolves references too.
    auto* joined = owner.Table.AddObject(std::make_unique<TPdfStream>(owner, true));
    EXPECT_EQ(joined->ObjectNumber(), 3);
    // A stream added through AddObject is also given the table as its dictionary's object manager.
    EXPECT_EQ(static_cast<TPdfStream*>(joined)->Dictionary().ObjectMgr(), &owner.Table);
}

TEST(PdfXref, NumbersObjectsInRegistrationOrder) {
    TPdfXref xref;
    TPdfXref other;
    // Entry 0, the free one, is counted from the start.
    EXPECT_EQ(xref.EntryCount(), 1);
    auto* first = xref.AddObject(std::make_unique<TPdfNumber>(10));
    auto* second = xref.AddObject(std::make_unique<TPdfNumber>(20));
    auto* elsewhere = other.AddObject(std::make_unique<TPdfNumber>(30));
    EXPECT_EQ(first->ObjectNumber(), 1);
    EXPECT_EQ(second->ObjectNumber(), 2);
    // Each table numbers its own objects from 1.
    EXPECT_EQ(elsewhere->ObjectNumber(), 1);
    EXPECT_EQ(xref.EntryCount(), 3);
    EXPECT_EQ(xref.Resolve(1), first);
    EXPECT_EQ(xref.Resolve(0), nullptr);
    EXPECT_EQ(xref.Resolve(3), nullptr);
    // 0, the free entry, and any number outside 1 to 2 resolve to null.
    EXPECT_EQ(xref.Resolve(-1), nullptr);

    // Refused registrations leave the table and the caller's object as they were.
    std::unique_ptr<TPdfObject> none;
    EXPECT_EQ(MessageOf<EPdfInvalidOperation>([&] { xref.AddObject(std::move(none)); }),
              "AddObject");
    auto virtualObject = std::unique_ptr<TPdfObject>(std::make_unique<TPdfVirtualObject>(1));
    EXPECT_EQ(MessageOf<EPdfInvalidOperation>([&] { xref.AddObject(std::move(virtualObject)); }),
              "AddObject");
    // The refused object was not taken, so the caller still owns it.
    EXPECT_NE(virtualObject, nullptr);
    EXPECT_EQ(xref.EntryCount(), 3);
}

TEST(PdfXref, TableTrailerAndStartxref) {
    TPdfXref empty;
    EXPECT_EQ(Written([&](TPdfWrite& w) { empty.WriteTableTo(w); }),
              "xref\n0 1\n0000000000 65535 f \n");

    TPdfXref xref;
    TPdfTrailer trailer(xref);
    auto* catalog = xref.AddObject(std::make_unique<TPdfDictionary>(&xref));
    auto* info = xref.AddObject(std::make_unique<TPdfDictionary>(&xref));
    trailer.Dictionary().Put("Root", catalog);
    trailer.Dictionary().Put("Info", info);
    // Offsets are set by hand here, as a save would record them.
    xref.Entry(1).ByteOffset = 9;
    xref.Entry(2).ByteOffset = 3'000'000'000; // beyond 32 bits, within ten digits
    trailer.XrefOffset = 3'000'000'100;
    // Size is set by hand from the entry count before the trailer is written.
    static_cast<TPdfNumber*>(trailer.Dictionary().Lookup("Size"))->Value = xref.EntryCount();
    std::string table = Written([&](TPdfWrite& w) { xref.WriteTableTo(w); });
    // Each line pads its offset to ten digits and its generation to five, followed by f for free
    // or n for in use.
    EXPECT_EQ(table, "xref\n0 3\n"
                     "0000000000 65535 f \n"
                     "0000000009 00000 n \n"
                     "3000000000 00000 n \n");
    EXPECT_EQ(Written([&](TPdfWrite& w) { trailer.WriteTrailerTo(w); }),
              "trailer\n<<\n/Size 3\n/Root 1 0 R\n/Info 2 0 R\n>>\nstartxref\n3000000100\n%%EOF\n");
}

TEST(PdfXref, RefusesOffsetsBeyondTenDigitsBeforeWriting) {
    TPdfXref xref;
    xref.AddObject(std::make_unique<TPdfNumber>(1));
    xref.AddObject(std::make_unique<TPdfNumber>(2));
    xref.Entry(1).ByteOffset = 9'999'999'999;
    // Entry 1 is the largest ten-digit offset, and entry 2 needs eleven digits.
    xref.Entry(2).ByteOffset = 10'000'000'000;
    THeapMemoryStream out;
    TPdfWrite w(out, 65001);
    EXPECT_THROW(xref.WriteTableTo(w), EPdfInvalidValue);
    // The check runs before writing, so the writer's position is still 0.
    EXPECT_EQ(w.Position(), 0);
}

} // namespace
} // namespace mosaro
