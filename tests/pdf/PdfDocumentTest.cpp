/*
 * Tests TPdfDocument from adding pages and registering images through to saving. Covered are the
 * exact file bytes, object numbering, paper sizes and media boxes, the information dictionary,
 * XObject names, canvas drawing, write-ahead of finished pages, restarting, and byte offsets. Most
 * tests build a document, draw through its canvas and compare the text returned by Saved with
 * expected PDF syntax. Objects are numbered in registration order: the catalog, information
 * dictionary and page tree take 1 to 3, and each later page, content stream and image takes the
 * next number.
 */
#include "pdf/PdfDocument.h"

#include "pdf/PdfCanvas.h"
#include "pdf/PdfErrors.h"
#include "pdf/PdfImage.h"
#include "pdf/PdfSpool.h"
#include "tests/pdf/PdfTestSupport.h"

#include <gtest/gtest.h>
#include <regex>

namespace mosaro {
namespace {

using test::ContentOf;
using test::Inline;
using test::MessageOf;
using test::NewTestImage;
using test::Saved;
using test::TCountingSink;

// The creation date comes from the clock when the document is made.
std::string CreationDateOf(const std::string& file) {
    std::smatch match;
    if (!std::regex_search(file, match, std::regex("/CreationDate \\((D:[0-9]{14})\\)"))) {
        return "<none>";
    }
    return match[1].str();
}

TEST(PdfDocument, OnePageWithOneImageIsWrittenByteForByte) {
    auto document = std::make_unique<TPdfDocument>(0);
    EXPECT_EQ(document->CodePage(), 65001);
    document->AddPage();
    auto* image = NewTestImage(*document, 2, 1);
    document->RegisterXObject(image, "Img0");
    // The drawing writes 36 bytes of operators, the /Length of object 5, which leaves out the
    // newline before endstream. The image's /Length 6 is its 2 by 1 pixels at three RGB bytes
    // each.
    document->Canvas().DrawXObject("Img0", 36, 48, 523.5F, 700);
    std::string file = Saved(*document);

    // Long objects span several literals.
    // NOLINTBEGIN(bugprone-suspicious-missing-comma)
    const std::string objects[] = {
        "1 0 obj\n<<\n/Type /Catalog\n/PageLayout /SinglePage\n/Pages 3 0 R\n>>\nendobj\n",
        "2 0 obj\n<<\n/Producer (Quenlo PDF engine)\n/CreationDate (" + CreationDateOf(file) +
            ")\n/ModDate (D:20260102030405)\n>>\nendobj\n",
        "3 0 obj\n<<\n/Type /Pages\n/Kids [4 0 R ]\n/Count 1\n>>\nendobj\n",
        "4 0 obj\n<<\n/MediaBox [0 0 595 842 ]\n/Type /Page\n/Parent 3 0 R\n"
        "/Resources <<\n/Font <<\n>>\n/XObject <<\n/Img0 6 0 R\n>>\n"
        "/ProcSet [/PDF /Text /ImageC ]\n>>\n/Contents 5 0 R\n>>\nendobj\n",
        "5 0 obj\n<<\n/Length 36\n>>\nstream\nq\n523.5 0 0 700 36 48 cm\n/Img0 Do\nQ\n"
        "\nendstream\nendobj\n",
        "6 0 obj\n<<\n/Length 6\n/Type /XObject\n/Subtype /Image\n/ColorSpace /DeviceRGB\n"
        "/Width 2\n/Height 1\n/BitsPerComponent 8\n/Name /Img0\n>>\nstream\n" +
            std::string("\x00\x25\x4A\x6F\x94\xB9", 6) + "\nendstream\nendobj\n",
    };
    // NOLINTEND(bugprone-suspicious-missing-comma)
    std::string expected = "%PDF-1.3\n";
    // The table starts with free entry 0. Each object's offset is the length of everything before
    // it, so object 1 sits at 9, right after "%PDF-1.3\n".
    std::string table = "xref\n0 7\n0000000000 65535 f \n";
    for (const std::string& object : objects) {
        char line[32];
        // %010zu pads each offset to the ten digits a table line needs. With " 00000 n " and the
        // newline, the line is 20 characters.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", expected.size());
        table += line;
        expected += object;
    }
    // startxref points at the "xref" keyword, which follows the last object. /Size 7 counts the
    // six objects plus the free entry.
    std::size_t xrefOffset = expected.size();
    expected += table + "trailer\n<<\n/Size 7\n/Root 1 0 R\n/Info 2 0 R\n>>\nstartxref\n" +
                std::to_string(xrefOffset) + "\n%%EOF\n";
    EXPECT_EQ(file, expected);
}

TEST(PdfDocument, ObjectNumbersForNPagesEachWithAnImage) {
    TPdfDocument document(0);
    const int pages = 4;
    for (int k = 1; k <= pages; ++k) {
        TPdfPage* page = document.AddPage();
        auto* image = NewTestImage(document);
        // Objects 1 to 3 are fixed, so page k gets 3k+1, its content 3k+2 and its image 3k+3. For
        // k = 4 that is 13, 14 and 15.
        EXPECT_EQ(page->ObjectNumber(), 3 * k + 1);
        EXPECT_EQ(document.Canvas().ContentStream()->ObjectNumber(), 3 * k + 2);
        EXPECT_EQ(image->ObjectNumber(), 3 * k + 3);
    }
    std::string file = Saved(document);
    // Size is the highest number plus the free entry: 3 × 4 + 3 + 1 = 16.
    EXPECT_NE(file.find("/Size " + std::to_string(3 * pages + 4) + "\n"), std::string::npos);
    EXPECT_NE(file.find("/Kids [4 0 R 7 0 R 10 0 R 13 0 R ]\n/Count 4\n"), std::string::npos);
    EXPECT_EQ(file.substr(file.size() - 6), "%%EOF\n");
}

// Finished pages kept as their bytes give the same file as pages kept as objects: content
// streams plain and deflated, images with their content in memory or waiting in the spool.
TEST(PdfDocument, PagesWrittenAheadGiveTheSameFile) {
    TPdfSpool spool;
    // The same four pages are built twice: once kept as objects and once with finished pages
    // written ahead after each page. The two saves must agree.
    const auto build = [&](bool writeAhead) {
        auto document = std::make_unique<TPdfDocument>(0);
        // A fixed creation date makes the files of the two builds comparable.
        document->Info().SetCreationDate({2026, 1, 1, 0, 0, 0});
        for (int k = 0; k < 4; ++k) {
            document->AddPage();
            const std::string name = "Img" + std::to_string(k);
            // Even pages use a 3 by 2 test image held in memory. Odd pages use six spooled RGB
            // bytes whose last byte is the page index, so no two images are alike.
            if (k % 2 == 0) {
                document->RegisterXObject(NewTestImage(*document, 3, 2), name);
            } else {
                const std::uint8_t rgb[6] = {1, 2, 3, 4, 5, static_cast<std::uint8_t>(k)};
                TPreparedImage prepared;
                prepared.Kind = TPreparedImage::TKind::Samples;
                prepared.Width = 2;
                prepared.Height = 1;
                prepared.ColourSpace = "DeviceRGB";
                prepared.Content =
                    std::make_unique<TSpooledContent>(spool, spool.Append(rgb, sizeof rgb), 6);
                document->RegisterXObject(
                    TPdfImage::CreateFromPrepared(*document, std::move(prepared)), name);
            }
            // Drawn several times on one page, the content passes 100 bytes and is deflated.
            for (int draw = 0; draw <= k; ++draw) {
                document->Canvas().DrawXObject(name, 10.0F * draw, 20, 100, 50);
            }
            if (writeAhead) {
                document->WriteAheadFinishedPages();
                // After writing ahead, the current page's image is still found by name, but the
                // previous page's is not. Names of pages already written are no longer looked up.
                EXPECT_EQ(document->LookupXObject(name) != nullptr, true) << "current page";
                if (k > 0) {
                    EXPECT_EQ(document->LookupXObject("Img" + std::to_string(k - 1)), nullptr);
                }
            }
        }
        return document;
    };
    const auto kept = build(false);
    const auto written = build(true);
    const std::string file = Saved(*kept);
    // Writing ahead must not use up anything a later save needs, so a second save repeats the same
    // file.
    EXPECT_EQ(Saved(*written), file);
    EXPECT_EQ(Saved(*written), file) << "a second save";
    EXPECT_NE(file.find("/Filter [/FlateDecode ]"), std::string::npos);
}

TEST(PdfDocument, InformationDictionaryOrderAcrossSaves) {
    TPdfDocument document(0);
    TPdfDictionary& info = *document.Info().Dictionary();
    auto keys = [&] {
        std::string list;
        for (std::size_t i = 0; i < info.ElementCount(); ++i) {
            list += info.Element(i).Key->Value + " ";
        }
        return list;
    };
    // A new document holds just these two keys.
    EXPECT_EQ(keys(), "Producer CreationDate ");
    document.Info().SetTitle("Holiday \xE2\x80\x93 2026");
    document.AddPage();
    Saved(document);
    // Saving adds ModDate, at the end, after the Title set before the save.
    EXPECT_EQ(keys(), "Producer CreationDate Title ModDate ");
    document.Info().SetCreator("Mosaro");
    // The date handed to Saved becomes the ModDate.
    std::string file = Saved(document, {2027, 12, 31, 23, 59, 58});
    // Creator, set after the first save, comes before ModDate. Each save puts ModDate again, and
    // putting a key again moves it to the end.
    EXPECT_EQ(keys(), "Producer CreationDate Title Creator ModDate ");
    // The title, which holds a non-ASCII character, is written as hexadecimal UTF-16 text led by
    // FEFF.
    EXPECT_NE(file.find("/Title <FEFF0048006F006C00690064006100790020201300200032003000320036>"),
              std::string::npos);
    EXPECT_NE(file.find("/ModDate (D:20271231235958)"), std::string::npos);
}

TEST(PdfDocument, ModDateZeroMeansNow) {
    TPdfDocument document(0);
    document.AddPage();
    std::string before = PdfDateText(TPdfDateTime::Now());
    // A default-constructed date makes the save take the current time.
    std::string file = Saved(document, TPdfDateTime{});
    std::string after = PdfDateText(TPdfDateTime::Now());
    std::smatch match;
    ASSERT_TRUE(std::regex_search(file, match, std::regex("/ModDate \\((D:[0-9]{14})\\)")));
    // Fixed-width D: texts sort as strings in time order, so the saved date must fall between the
    // two readings taken around the save.
    EXPECT_GE(match[1].str(), before);
    EXPECT_LE(match[1].str(), after);
}

TEST(PdfDocument, PageSizes) {
    struct Case {
        std::uint8_t index;
        std::int32_t width;
        std::int32_t height;
    };
    TPdfDocument document(0);
    EXPECT_EQ(document.DefaultPaperSize(), 0);
    // Sizes 0 to 4 each set both default sides. 0 is the initial size, 595 by 842.
    for (Case c : {Case{1, 419, 595}, Case{2, 842, 1190}, Case{3, 612, 792}, Case{4, 612, 1008},
                   Case{0, 595, 842}}) {
        document.SetDefaultPaperSize(c.index);
        EXPECT_EQ(document.DefaultPageWidth(), c.width);
        EXPECT_EQ(document.DefaultPageHeight(), c.height);
    }
    TPdfPage* portrait = document.AddPage();
    // Landscape by swapping through the setters: user-defined from then on.
    document.SetDefaultPageWidth(842);
    document.SetDefaultPageHeight(595);
    // Setting the sides one at a time turns the paper size into 5, the user-defined one. Choosing
    // 5 keeps the current sides, and 6 is out of range.
    EXPECT_EQ(document.DefaultPaperSize(), 5);
    document.SetDefaultPaperSize(5);
    EXPECT_EQ(document.DefaultPageWidth(), 842);
    TPdfPage* landscape = document.AddPage();
    // The first page keeps the box it got when it was added. Later changes to the defaults reach
    // only pages added after them.
    EXPECT_EQ(Inline(*portrait->MediaBoxArray()), "[0 0 595 842 ]");
    EXPECT_EQ(Inline(*landscape->MediaBoxArray()), "[0 0 842 595 ]");
    landscape->SetPageWidth(100);
    landscape->SetPageHeight(200);
    // A page's own setters change only its own box.
    EXPECT_EQ(Inline(*landscape->MediaBoxArray()), "[0 0 100 200 ]");
    EXPECT_THROW(document.SetDefaultPaperSize(6), EPdfInvalidValue);
}

TEST(PdfDocument, MediaBoxRemovedOrReplacedIsFoundAnewWhenASideIsSet) {
    TPdfDocument document(0);
    TPdfPage* page = document.AddPage();
    page->Remove("MediaBox");
    EXPECT_EQ(page->MediaBoxArray(), nullptr);
    // With no box present, setting one side creates a box that uses the default for the other
    // side.
    page->SetPageWidth(100);
    EXPECT_EQ(Inline(*page->MediaBoxArray()), "[0 0 100 842 ]");

    page->Put("MediaBox", std::make_unique<TPdfArray>(
                              nullptr, std::initializer_list<std::int32_t>{0, 0, 1, 2}));
    // A box of four numbers keeps its other entries, and only the height changes.
    page->SetPageHeight(300);
    EXPECT_EQ(Inline(*page->MediaBoxArray()), "[0 0 1 300 ]");

    // Something that is no box of four numbers is replaced by one of the default size.
    page->Put("MediaBox",
              std::make_unique<TPdfArray>(
                  nullptr, std::initializer_list<std::string_view>{"a", "b", "c", "d"}));
    page->SetPageWidth(50);
    EXPECT_EQ(Inline(*page->MediaBoxArray()), "[0 0 50 842 ]");
    page->Put("MediaBox", std::make_unique<TPdfName>("None"));
    // A name in place of the box is not returned as an array. Setting a side then replaces it with
    // a default box carrying the new side.
    EXPECT_EQ(page->MediaBoxArray(), nullptr);
    page->SetPageHeight(60);
    EXPECT_EQ(Inline(*page->MediaBoxArray()), "[0 0 595 60 ]");
}

TEST(PdfDocument, RegisterXObjectRules) {
    TPdfDocument document(0);
    document.AddPage();
    auto* first = NewTestImage(document);
    auto* second = NewTestImage(document);
    document.RegisterXObject(first, "Img0");
    document.RegisterXObject(first, "Other"); // already registered: keeps its first name
    EXPECT_EQ(document.LookupXObject("Img0"), first);
    // A second name for an object that is already registered is neither stored nor found.
    EXPECT_EQ(document.LookupXObject("Other"), nullptr);
    // Names compare case-sensitively.
    EXPECT_EQ(document.LookupXObject("img0"), nullptr);
    std::int32_t entries = document.Xref().EntryCount();
    EXPECT_EQ(MessageOf<EPdfInvalidValue>([&] { document.RegisterXObject(second, "Img0"); }),
              "RegisterXObject: dup name Img0");
    // A refused duplicate name adds no table entry, and it does not remove the object from the
    // table either.
    EXPECT_EQ(document.Xref().EntryCount(), entries); // still registered, just unnamed
    EXPECT_EQ(document.Xref().Resolve(second->ObjectNumber()), second);
    EXPECT_EQ(MessageOf<EPdfInvalidValue>(
                  [&] { document.RegisterXObject(static_cast<TPdfXObject*>(nullptr), "X"); }),
              "RegisterXObject: no AObject");
    // Without a Type of XObject in its dictionary, the object is refused.
    auto* untyped = NewRegistered<TPdfXObject>(document, false);
    EXPECT_EQ(MessageOf<EPdfInvalidValue>([&] { document.RegisterXObject(untyped, "X"); }),
              "RegisterXObject: no XObject");

    // A direct XObject joins the table when it is handed over.
    auto direct = std::make_unique<TPdfXObject>(document, true);
    direct->Dictionary().Put("Type", std::make_unique<TPdfName>("XObject"));
    TPdfXObject* joined = document.RegisterXObject(std::move(direct), "Img1");
    // A direct object handed over takes the next number, the table's last entry.
    EXPECT_EQ(joined->ObjectNumber(), document.Xref().EntryCount() - 1);
    EXPECT_EQ(document.LookupXObject("Img1"), joined);

    // An XObject of another document cannot be referenced from this one.
    TPdfDocument other(0);
    auto* foreign = NewTestImage(other);
    // The failure comes from the table's AddObject, because the object belongs to another
    // document's table.
    EXPECT_EQ(MessageOf<EPdfInvalidOperation>([&] { document.RegisterXObject(foreign, "F"); }),
              "AddObject");
}

TEST(PdfCanvas, DrawsRegisteredXObjectsOnTheNewestPage) {
    TPdfDocument document(0);
    // Created before any page, the image takes object 4, right after the three fixed objects.
    auto* image = NewTestImage(document);
    document.RegisterXObject(image, "Img0");
    // Before any page: the unknown name is reported first, then the missing resources.
    EXPECT_EQ(
        MessageOf<EPdfInvalidValue>([&] { document.Canvas().DrawXObject("Img9", 0, 0, 1, 1); }),
        "DrawXObject: unknown Img9");
    // A known name with no page to hold resources fails with "no XObject".
    EXPECT_EQ(
        MessageOf<EPdfInvalidValue>([&] { document.Canvas().DrawXObject("Img0", 0, 0, 1, 1); }),
        "DrawXObject: no XObject");
    EXPECT_EQ(MessageOf<EPdfInvalidOperation>([&] { document.Canvas().GetPage(); }), "GetPage");

    TPdfPage* first = document.AddPage();
    TPdfStream* firstContent = document.Canvas().ContentStream();
    // The matrix is written as width 0 0 height x y. A height of 0.004 comes out as 0 in the
    // written text.
    document.Canvas().DrawXObject("Img0", -3.25F, 12, 12.5F, 0.004F);
    document.Canvas().DrawXObject("Img0", 0, 0, 1, 1);
    // Unregistered names still fail once a page exists.
    EXPECT_THROW(document.Canvas().DrawXObject("Img1", 0, 0, 1, 1), EPdfInvalidValue);
    TPdfPage* second = document.AddPage();
    // AddPage moves the canvas to the new page, so later drawings land there.
    EXPECT_EQ(document.Canvas().GetPage(), second);
    document.Canvas().DrawXObject("Img0", 1, 2, 3, 4);

    // Flush moves the writer's pending text into the stream before its content is read.
    firstContent->ContentWriter().Flush();
    EXPECT_EQ(ContentOf(firstContent->Content()),
              "q\n12.5 0 0 0 -3.25 12 cm\n/Img0 Do\nQ\nq\n1 0 0 1 0 0 cm\n/Img0 Do\nQ\n");
    auto* resources = static_cast<TPdfDictionary*>(first->Lookup("Resources"));
    // Drawn twice, Img0 still appears once in the first page's XObject resources, as a reference
    // to object 4.
    EXPECT_EQ(Inline(*resources->Lookup("XObject")), "<<\n/Img0 4 0 R\n>>");
    TPdfStream* secondContent = document.Canvas().ContentStream();
    secondContent->ContentWriter().Flush();
    EXPECT_EQ(ContentOf(secondContent->Content()), "q\n3 0 0 4 1 2 cm\n/Img0 Do\nQ\n");
}

TEST(PdfDocument, SavingWithoutPagesFailsAndSavingTwiceRepeatsTheFile) {
    TPdfDocument empty(0);
    THeapMemoryStream out;
    // The failure comes before any byte is written, so the stream stays empty.
    EXPECT_EQ(MessageOf<EPdfInvalidOperation>([&] { empty.SaveToStream(out); }), "GetPage");
    EXPECT_EQ(out.Size(), 0);

    TPdfDocument document(0);
    document.AddPage();
    // 40 by 40 pixels at three bytes each is 4800 bytes, well over the 100-byte threshold, so the
    // samples are deflated.
    document.RegisterXObject(NewTestImage(document, 40, 40), "Img0"); // compressed samples
    document.Canvas().DrawXObject("Img0", 0, 0, 40, 40);
    std::string first = Saved(document);
    std::string second = Saved(document);
    EXPECT_EQ(first, second);
    EXPECT_NE(first.find("/Filter [/FlateDecode ]"), std::string::npos);
}

TEST(PdfDocument, StartingAnewForgetsEverything) {
    TPdfDocument document(0);
    document.AddPage();
    document.RegisterXObject(NewTestImage(document), "Img0");
    document.StartDocument();
    EXPECT_EQ(document.Canvas().Page(), nullptr);
    EXPECT_EQ(document.LookupXObject("Img0"), nullptr);
    THeapMemoryStream out;
    EXPECT_THROW(document.SaveToStream(out), EPdfInvalidOperation);
    // Numbering starts over after StartDocument, so the first new page is again object 4, after
    // the three fixed objects.
    EXPECT_EQ(document.AddPage()->ObjectNumber(), 4);
    document.DiscardDocument();
    // After DiscardDocument no page can be added and no save succeeds.
    EXPECT_EQ(MessageOf<EPdfInvalidOperation>([&] { document.AddPage(); }), "AddPage");
    EXPECT_THROW(document.SaveToStream(out), EPdfInvalidOperation);
}

TEST(PdfDocument, OffsetsBeyondTwoGigabytesAndTheTenDigitLimit) {
    TPdfDocument document(0);
    document.AddPage();
    // Far beyond 32 bits the save still works and records the true offsets.
    TCountingSink far(3'000'000'000);
    document.SaveToStream(far);
    EXPECT_EQ(document.Xref().Entry(1).ByteOffset, 3'000'000'009);
    EXPECT_GT(document.Trailer().XrefOffset, 3'000'000'009);
    // Past what ten digits hold, the save refuses instead of writing a corrupt table.
    TCountingSink beyond(9'999'999'990);
    EXPECT_THROW(document.SaveToStream(beyond), EPdfInvalidValue);
}

} // namespace
} // namespace mosaro
