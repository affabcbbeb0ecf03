/*
 * Builds a PDF document in memory around a cross-reference table that holds every indirect object:
 * StartDocument creates the table, trailer, catalog, info dictionary and Pages node. AddPage adds
 * a page with its own resource dictionaries and content stream to the table and the Pages node,
 * then binds the one shared canvas to it, so drawing always goes to the newest page. Images are
 * registered under unique names, kept both in an array and in a name index that the canvas uses to
 * find them. WriteAheadFinishedPages can hand pages the canvas has left, with their images and
 * contents, to the table early. SaveToStream writes the header, each object in table order with
 * its offset, then the table and trailer; SaveToFile wraps it in an atomic file and scales the
 * progress.
 */
#include "pdf/PdfDocument.h"

#include "base/FileIO.h"
#include "base/MosaroError.h"
#include "pdf/PdfErrors.h"

#include <algorithm>
#include <array>

namespace mosaro {

namespace {

constexpr const char* ProducerText = "Quenlo PDF engine";

// Width and height in points; the order is the index SetDefaultPaperSize and PdfPaperSize take,
// and the index one past the end means a user-defined size.
constexpr std::array<TPdfPaperSize, 5> PaperSizes = {{
    {595, 842},  // A4
    {419, 595},  // A5
    {842, 1190}, // A3
    {612, 792},  // Letter
    {612, 1008}, // Legal
}};
// Accepted by SetDefaultPaperSize without touching the width and height, which keep whatever they
// were.
constexpr std::uint8_t UserDefinedPaper = 5;

// Position is the index SetPageLayout takes; the texts are the format's own PageLayout names.
constexpr std::array<const char*, 4> PageLayoutNames = {"SinglePage", "OneColumn", "TwoColumnLeft",
                                                        "TwoColumnRight"};

} // namespace

TPdfPaperSize PdfPaperSize(int index) {
    // An index outside the table falls back to 0, so at never throws here: PdfPaperSize(7) gives
    // 595 by 842.
    return PaperSizes.at(index >= 0 && index < static_cast<int>(PaperSizes.size())
                             ? static_cast<std::size_t>(index)
                             : 0);
}

// ---- wrappers ----

void TPdfInfo::SetCreationDate(const TPdfDateTime& value) {
    Dictionary()->Put("CreationDate", std::make_unique<TPdfText>(PdfDateText(value)));
}

void TPdfInfo::SetModDate(const TPdfDateTime& value) {
    Dictionary()->Put("ModDate", std::make_unique<TPdfText>(PdfDateText(value)));
}

void TPdfInfo::SetCreator(const std::string& value) {
    Dictionary()->Put("Creator", std::make_unique<TPdfText>(value));
}

void TPdfInfo::SetTitle(const std::string& value) {
    Dictionary()->Put("Title", std::make_unique<TPdfText>(value));
}

// The index is checked before the dictionary is touched, so a bad index leaves the catalog
// unchanged.
void TPdfCatalog::SetPageLayout(int index) {
    if (index < 0 || index >= static_cast<int>(PageLayoutNames.size())) {
        throw EPdfInvalidValue("SetPageLayout");
    }
    const char* name = PageLayoutNames[static_cast<std::size_t>(index)];
    const TPdfDictionaryElement* element = Dictionary()->FindElement("PageLayout");
    const TPdfObject* current = element != nullptr ? element->Value.get() : nullptr;
    // An existing entry of exactly TPdfName type is renamed in place; anything else under the key,
    // a derived type included, is replaced by a new name.
    if (current != nullptr && typeid(*current) == typeid(TPdfName)) {
        static_cast<TPdfName&>(*element->Value).Value = name;
    } else {
        Dictionary()->Put("PageLayout", std::make_unique<TPdfName>(name));
    }
}

void TPdfCatalog::SetPagesRoot(TPdfDictionary* pages) {
    // Anything but a dictionary typed Pages, null included, is ignored without an error.
    if (pages != nullptr && pages->TypeName() == "Pages") {
        Dictionary()->Put("Pages", pages);
    }
}

// ---- page ----

namespace {

// The box is 0 0 width height from the defaults at the time of the call, so changing the defaults
// later leaves existing pages as they are.
std::unique_ptr<TPdfArray> NewMediaBox(TPdfDocument& document) {
    return std::make_unique<TPdfArray>(
        &document.Xref(), std::initializer_list<std::int32_t>{0, 0, document.DefaultPageWidth(),
                                                              document.DefaultPageHeight()});
}

} // namespace

// Owner is kept so that EditableMediaBox can rebuild a damaged box from the document's defaults.
TPdfPage::TPdfPage(TPdfDocument& document) : TPdfDictionary(&document.Xref()), Owner(&document) {
    Put("MediaBox", NewMediaBox(document));
}

TPdfArray* TPdfPage::MediaBoxArray() const {
    const TPdfDictionaryElement* element = FindElement("MediaBox");
    return element != nullptr ? dynamic_cast<TPdfArray*>(element->Value.get()) : nullptr;
}

// The box is kept only with exactly four items, each of exactly TPdfNumber type; anything else is
// replaced by a fresh default box, which the static casts in the two setters below depend on.
TPdfArray& TPdfPage::EditableMediaBox() {
    TPdfArray* box = MediaBoxArray();
    bool usable = box != nullptr && box->ItemCount() == 4;
    for (std::size_t i = 0; usable && i < 4; ++i) {
        const TPdfObject& item = *box->Item(i);
        usable = typeid(item) == typeid(TPdfNumber);
    }
    if (!usable) {
        box = Put("MediaBox", NewMediaBox(*Owner));
    }
    return *box;
}

void TPdfPage::SetPageWidth(std::int32_t width) {
    // Item 2 is the upper-right x and item 3 the upper-right y; a rebuilt box loses a width or
    // height set earlier.
    static_cast<TPdfNumber*>(EditableMediaBox().Item(2))->Value = width;
}

void TPdfPage::SetPageHeight(std::int32_t height) {
    static_cast<TPdfNumber*>(EditableMediaBox().Item(3))->Value = height;
}

// ---- document ----

TPdfDocument::TPdfDocument(std::int32_t codePage) : Page(codePage == 0 ? 65001 : codePage) {
    // Index 0 is A4, so a new document's pages default to 595 by 842 points; a code page of 0 has
    // already become 65001.
    SetDefaultPaperSize(0);
    PageCanvas = std::make_unique<TPdfCanvas>(*this);
    Compression = 1;
    StartDocument();
}

// Discarding comes first because DiscardDocument unbinds the canvas, which must still exist then.
TPdfDocument::~TPdfDocument() {
    DiscardDocument();
    PageCanvas.reset();
}

// The table is null only before StartDocument has run or after DiscardDocument; Trailer below
// follows the same rule.
TPdfXref& TPdfDocument::Xref() {
    if (!XrefTable) {
        throw EPdfInvalidOperation("Xref");
    }
    return *XrefTable;
}

TPdfTrailer& TPdfDocument::Trailer() const {
    if (!TrailerPart) {
        throw EPdfInvalidOperation("Trailer");
    }
    return *TrailerPart;
}

// Drops any earlier document, then builds the new one in dependency order: the trailer needs the
// table, and the catalog is linked as Root before its page layout and Pages entries are set.
void TPdfDocument::StartDocument() {
    DiscardDocument();
    XrefTable = std::make_unique<TPdfXref>();
    HeaderText = std::make_unique<TPdfRawText>("%PDF-1.3\n");
    TrailerPart = std::make_unique<TPdfTrailer>(*XrefTable);
    XObjects = std::make_unique<TPdfArray>(XrefTable.get());
    OwnedWrappers.clear();

    auto catalog = std::make_unique<TPdfCatalog>();
    auto* root = XrefTable->AddObject(std::make_unique<TPdfDictionary>(XrefTable.get()));
    auto* catalogDictionary = static_cast<TPdfDictionary*>(root);
    catalogDictionary->Put("Type", std::make_unique<TPdfName>("Catalog"));
    TrailerPart->Dictionary().Put("Root", catalogDictionary);
    catalog->AttachDictionary(catalogDictionary);
    // Every new document starts with the SinglePage layout.
    catalog->SetPageLayout(0);
    CatalogWrapper = catalog.get();
    OwnedWrappers.push_back(std::move(catalog));

    BuildInfo();
    // The creation date is stamped when the document is started; SaveToStream adds the
    // modification date at saving time.
    InfoWrapper->SetCreationDate(TPdfDateTime::Now());

    PagesNode = BuildPagesNode();
    CatalogWrapper->SetPagesRoot(PagesNode);
}

// XObjects serves as the sign of a live document: it is null before the first start and after a
// discard, so a second call returns at once.
void TPdfDocument::DiscardDocument() {
    if (!XObjects) {
        return;
    }
    // The canvas must not keep pointing into pages that are about to go.
    PageCanvas->BindPage(nullptr);
    // The wrappers are released, newest first, before the table that holds the dictionaries they
    // were attached to.
    XObjects.reset();
    XObjectsByName.clear();
    SharedObjects.clear();
    while (!OwnedWrappers.empty()) {
        OwnedWrappers.pop_back();
    }
    CatalogWrapper = nullptr;
    InfoWrapper = nullptr;
    PagesNode = nullptr;
    XrefTable.reset();
    HeaderText.reset();
    TrailerPart.reset();
}

// Called by StartDocument and lazily by Info when no wrapper exists; the new dictionary replaces
// whatever the trailer's Info pointed to.
void TPdfDocument::BuildInfo() {
    auto* dictionary = static_cast<TPdfDictionary*>(
        Xref().AddObject(std::make_unique<TPdfDictionary>(XrefTable.get())));
    dictionary->Put("Producer", std::make_unique<TPdfText>(ProducerText));
    Trailer().Dictionary().Put("Info", dictionary);
    auto info = std::make_unique<TPdfInfo>();
    info->AttachDictionary(dictionary);
    InfoWrapper = info.get();
    OwnedWrappers.push_back(std::move(info));
}

// Starts with empty Kids and a Count of 0; AddPage keeps Count equal to the length of Kids.
TPdfDictionary* TPdfDocument::BuildPagesNode() {
    auto* node = static_cast<TPdfDictionary*>(
        Xref().AddObject(std::make_unique<TPdfDictionary>(XrefTable.get())));
    node->Put("Type", std::make_unique<TPdfName>("Pages"));
    node->Put("Kids", std::make_unique<TPdfArray>(XrefTable.get()));
    node->Put("Count", std::make_unique<TPdfNumber>(0));
    return node;
}

// Unknown keys give null; SetSharedObject below replaces an earlier object under the same key, and
// DiscardDocument empties the map.
TPdfObject* TPdfDocument::SharedObject(std::string_view key) const {
    const auto found = SharedObjects.find(key);
    return found != SharedObjects.end() ? found->second : nullptr;
}

void TPdfDocument::SetSharedObject(std::string_view key, TPdfObject* object) {
    SharedObjects.insert_or_assign(std::string(key), object);
}

TPdfInfo& TPdfDocument::Info() {
    if (InfoWrapper == nullptr) {
        BuildInfo();
    }
    return *InfoWrapper;
}

// Index 0 to 5 is accepted: SetDefaultPaperSize(3) gives 612 by 792, while 5 keeps the current
// size and marks it user-defined.
void TPdfDocument::SetDefaultPaperSize(std::uint8_t index) {
    if (index > UserDefinedPaper) {
        throw EPdfInvalidValue("DefaultPaperSize");
    }
    PaperSize = index;
    if (index != UserDefinedPaper) {
        PageWidth = PaperSizes[index].Width;
        PageHeight = PaperSizes[index].Height;
    }
}

// Setting either dimension alone marks the paper user-defined and keeps the other dimension.
void TPdfDocument::SetDefaultPageWidth(std::int32_t width) {
    PageWidth = width;
    PaperSize = UserDefinedPaper;
}

void TPdfDocument::SetDefaultPageHeight(std::int32_t height) {
    PageHeight = height;
    PaperSize = UserDefinedPaper;
}

// Throws while no document is started. The page enters the table before it is listed in Kids, and
// only then gets its Type, Parent, resources and content stream.
TPdfPage* TPdfDocument::AddPage() {
    if (PagesNode == nullptr) {
        throw EPdfInvalidOperation("AddPage");
    }
    TPdfXref& xref = *XrefTable;
    auto* page = static_cast<TPdfPage*>(xref.AddObject(std::make_unique<TPdfPage>(*this)));

    auto* kids = dynamic_cast<TPdfArray*>(PagesNode->Lookup("Kids"));
    auto* count = dynamic_cast<TPdfNumber*>(PagesNode->Lookup("Count"));
    if (kids == nullptr || count == nullptr) {
        throw EPdfInvalidOperation("AddPage");
    }
    kids->Append(page);
    // Count is taken from Kids rather than incremented, so after the third page it reads 3
    // whatever it held before.
    count->Value = static_cast<std::int32_t>(kids->ItemCount());

    page->Put("Type", std::make_unique<TPdfName>("Page"));
    page->Put("Parent", PagesNode);
    // Font and XObject start empty; the canvas fills them through AttachFont and AttachXObject as
    // the page is drawn.
    auto resources = std::make_unique<TPdfDictionary>(&xref);
    resources->Put("Font", std::make_unique<TPdfDictionary>(&xref));
    resources->Put("XObject", std::make_unique<TPdfDictionary>(&xref));
    resources->Put("ProcSet",
                   std::make_unique<TPdfArray>(
                       &xref, std::initializer_list<std::string_view>{"PDF", "Text", "ImageC"}));
    page->Put("Resources", std::move(resources));
    page->Put("Contents", NewRegistered<TPdfStream>(*this, false));

    // Binding the new page settles the content stream of the page drawn before it.
    PageCanvas->BindPage(page);
    return page;
}

// Requires an XObject dictionary that the table resolves to this very pointer; a direct object has
// to come through the owning overload below instead.
void TPdfDocument::RegisterXObject(TPdfXObject* object, std::string_view name) {
    if (object == nullptr) {
        throw EPdfInvalidValue("RegisterXObject: no AObject");
    }
    if (object->Dictionary().TypeName() != "XObject") {
        throw EPdfInvalidValue("RegisterXObject: no XObject");
    }
    // Only an object of this document's own table can be referenced from its pages; a direct
    // one has to be handed over with its ownership.
    if (object->Kind() != TPdfObjectKind::okIndirect ||
        Xref().Resolve(object->ObjectNumber()) != object) {
        throw EPdfInvalidOperation("AddObject");
    }
    // An object that already carries a Name is left as it is: registering it again is a no-op, and
    // the name argument is then not checked.
    if (object->Dictionary().FindElement("Name") != nullptr) {
        return;
    }
    // Names are unique among registered XObjects, as LookupXObject finds them.
    if (LookupXObject(name) != nullptr) {
        throw EPdfInvalidValue("RegisterXObject: dup name " + std::string(name));
    }
    // The array keeps registration order for the fallback search in LookupXObject; the index gives
    // the fast path.
    XObjects->Append(object);
    object->Dictionary().Put("Name", std::make_unique<TPdfName>(std::string(name)));
    XObjectsByName.emplace(std::string(name), object);
}

// Checks the type while it still owns the object, so a rejected one is destroyed instead of
// entering the table; the returned pointer is owned by the table.
TPdfXObject* TPdfDocument::RegisterXObject(std::unique_ptr<TPdfXObject> object,
                                           std::string_view name) {
    if (!object) {
        throw EPdfInvalidValue("RegisterXObject: no AObject");
    }
    if (object->Dictionary().TypeName() != "XObject") {
        throw EPdfInvalidValue("RegisterXObject: no XObject");
    }
    // After the table takes the object, the pointer overload finds it indirect and resolvable.
    auto* registered = static_cast<TPdfXObject*>(Xref().AddObject(std::move(object)));
    RegisterXObject(registered, name);
    return registered;
}

// Returns null before a document exists and for names never registered or dropped from the index.
TPdfXObject* TPdfDocument::LookupXObject(std::string_view name) const {
    if (!XObjects) {
        return nullptr;
    }
    // Each image of a long document is looked up by name when it is registered and drawn: the
    // index keeps that from walking every earlier image.
    const auto indexed = XObjectsByName.find(name);
    if (indexed == XObjectsByName.end()) {
        return nullptr;
    }
    // An index hit counts only while the object's Name still equals the name asked for.
    const auto* current = dynamic_cast<TPdfText*>(indexed->second->Dictionary().Lookup("Name"));
    if (current != nullptr && current->Value == name) {
        return indexed->second;
    }
    // The entry was renamed since: the first object that carries the name now counts.
    for (std::size_t i = 0; i < XObjects->ItemCount(); ++i) {
        // Items whose number the table no longer resolves to an XObject are passed over.
        auto* object =
            dynamic_cast<TPdfXObject*>(XrefTable->Resolve(XObjects->Item(i)->ObjectNumber()));
        if (object == nullptr) {
            continue;
        }
        auto* registered = dynamic_cast<TPdfText*>(object->Dictionary().Lookup("Name"));
        if (registered != nullptr && registered->Value == name) {
            return object;
        }
    }
    return nullptr;
}

// Hands finished pages to the table early, each with the images in its XObject resources and its
// content stream before the page itself. PagesWrittenAhead persists, so each page is handled once:
// with five pages and the canvas on the fifth, a call handles pages one to four, and a later call
// after a sixth page handles only the fifth.
void TPdfDocument::WriteAheadFinishedPages() {
    auto* kids =
        PagesNode != nullptr ? dynamic_cast<TPdfArray*>(PagesNode->Lookup("Kids")) : nullptr;
    if (kids == nullptr || kids->ItemCount() == 0) {
        return;
    }
    TPdfXref& xref = *XrefTable;
    // Throws EPdfInvalidOperation when no page is bound, before any page is handled.
    const TPdfDictionary* current = PageCanvas->GetPage();
    const auto writeAhead = [&](const TPdfObject* value) {
        if (value != nullptr && value->Kind() != TPdfObjectKind::okDirect) {
            xref.WriteAhead(value->ObjectNumber(), Page);
        }
    };
    // Also stops at the page the canvas is bound to, which is still being drawn.
    for (; PagesWrittenAhead < kids->ItemCount(); ++PagesWrittenAhead) {
        const std::int32_t number = kids->Item(PagesWrittenAhead)->ObjectNumber();
        auto* page = dynamic_cast<TPdfDictionary*>(xref.Resolve(number));
        // The counter is not advanced past the current page, so the next call starts from it
        // again.
        if (page == current) {
            break;
        }
        if (page == nullptr) {
            continue;
        }
        // Direct values are skipped by writeAhead: they have no table entry of their own and go
        // out inside their parent.
        auto* resources = dynamic_cast<TPdfDictionary*>(page->Lookup("Resources"));
        auto* images = resources != nullptr
                           ? dynamic_cast<TPdfDictionary*>(resources->Lookup("XObject"))
                           : nullptr;
        for (std::size_t i = 0; images != nullptr && i < images->ElementCount(); ++i) {
            const TPdfObject* reference = images->Element(i).Value.get();
            auto* image = dynamic_cast<TPdfXObject*>(xref.Resolve(reference->ObjectNumber()));
            if (image == nullptr) {
                continue;
            }
            // The image leaves the name index, so a later lookup of that name goes through the
            // array search.
            if (const auto* name = dynamic_cast<TPdfText*>(image->Dictionary().Lookup("Name"))) {
                const auto named = XObjectsByName.find(name->Value);
                if (named != XObjectsByName.end() && named->second == image) {
                    XObjectsByName.erase(named);
                }
            }
            writeAhead(reference);
        }
        const TPdfDictionaryElement* contents = page->FindElement("Contents");
        writeAhead(contents != nullptr ? contents->Value.get() : nullptr);
        // The page itself goes last, after the objects it refers to.
        xref.WriteAhead(number, Page);
    }
}

// Entry 0 of the table is skipped throughout: objects are written from number 1 on, in table
// order.
void TPdfDocument::SaveToStream(TStream& destination, const TPdfDateTime& now) {
    // Called for its throw alone: saving without a bound page fails before anything is written.
    PageCanvas->GetPage();
    // A zero time stands for the current time.
    Info().SetModDate(now.IsZero() ? TPdfDateTime::Now() : now);

    TPdfWrite w(destination, Page);
    HeaderText->WriteInlineTo(w);
    TPdfXref& xref = *XrefTable;
    const std::int32_t count = xref.EntryCount();
    // What the file will roughly hold: the streams' contents and some bytes per object.
    std::int64_t expected = 0;
    // The estimate is 200 bytes per object plus the content size of streams: two plain objects and
    // a stream of 10000 bytes give 10600; the share reported is capped at 1.
    if (SaveProgress) {
        for (std::int32_t i = 1; i < count; ++i) {
            expected += 200;
            if (auto* stream = dynamic_cast<TPdfStream*>(xref.Entry(i).Target())) {
                expected += stream->ContentSize();
            } else if (auto* written = dynamic_cast<TPdfWrittenObject*>(xref.Entry(i).Target())) {
                expected += written->ContentSize();
            }
        }
    }
    const std::int64_t start = w.Position();
    for (std::int32_t i = 1; i < count; ++i) {
        if (SaveProgress) {
            SaveProgress(std::min(1.0, static_cast<double>(w.Position() - start) /
                                           static_cast<double>(expected)));
        }
        TPdfXrefEntry& entry = xref.Entry(i);
        // The offset is recorded before the object is written, and entries without a target still
        // get one.
        std::int64_t position = w.Position();
        // Stop as soon as an object would start where the table's ten digits cannot point.
        if (position > MaxXrefOffset) {
            throw EPdfInvalidValue("SaveToStream: object " + std::to_string(i) +
                                   " would start beyond byte 9999999999");
        }
        entry.ByteOffset = position;
        if (entry.Target() != nullptr) {
            entry.Target()->WriteValueTo(w);
        }
    }
    TPdfTrailer& trailer = *TrailerPart;
    // The table starts right after the last object; Size is set after the table has been written
    // but before the trailer that carries it.
    trailer.XrefOffset = w.Position();
    xref.WriteTableTo(w);
    if (auto* size = dynamic_cast<TPdfNumber*>(trailer.Dictionary().Lookup("Size"))) {
        size->Value = xref.EntryCount();
    }
    trailer.WriteTrailerTo(w);
    w.Flush();
}

namespace {

// The progress reaches its end only once the file is on disk under its name.
void ReportSaved(const std::function<void(double)>& progress, double share) {
    if (progress) {
        progress(share);
    }
}

} // namespace

// Failures are caught here: file errors give their Reason, any other std::exception its what text,
// and the result is false.
bool TPdfDocument::SaveToFile(const std::string& fileName, std::string* failure,
                              const TPdfDateTime& now) {
    // Writing the objects counts as most of the save, making the file durable as the rest.
    const std::function<void(double)> progress = SaveProgress;
    // The destructor puts the caller's callback back on every way out, thrown exceptions included.
    struct TRestore {
        std::function<void(double)>& Target;
        const std::function<void(double)>& Saved;
        ~TRestore() { Target = Saved; }
    } restore{SaveProgress, progress};
    // While objects are written, SaveToStream's shares from 0 to 1 are scaled to 0 to 0.9.
    if (progress) {
        SaveProgress = [&progress](double share) { progress(share * 0.9); };
    }
    try {
        TAtomicFile file(fileName);
        SaveToStream(file, now);
        ReportSaved(progress, 0.9);
        // 0.9 is reported before the commit and 1.0 only after it succeeds, so a failing commit
        // never reports completion.
        file.Commit();
        ReportSaved(progress, 1.0);
        return true;
    } catch (const EFileError& error) {
        if (failure != nullptr) {
            *failure = error.Reason();
        }
    } catch (const std::exception& error) {
        if (failure != nullptr) {
            *failure = error.what();
        }
    }
    // Every failure of a save is reported by the result alone.
    return false;
}

} // namespace mosaro
