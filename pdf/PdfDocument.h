#pragma once

#include "base/Stream.h"
#include "pdf/PdfCanvas.h"
#include "pdf/PdfObjects.h"
#include "pdf/PdfWrite.h"
#include "pdf/PdfXref.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mosaro {

class TPdfDocument;

// The standard paper sizes in points, portrait.
struct TPdfPaperSize {
    std::int32_t Width;
    std::int32_t Height;
};
// 0 A4, 1 A5, 2 A3, 3 Letter, 4 Legal; any other index gives A4.
TPdfPaperSize PdfPaperSize(int index);

// Typed access to a dictionary that the wrapper does not own.
class TPdfDictionaryWrapper {
public:
    TPdfDictionaryWrapper() = default;
    TPdfDictionaryWrapper(const TPdfDictionaryWrapper&) = delete;
    TPdfDictionaryWrapper& operator=(const TPdfDictionaryWrapper&) = delete;
    virtual ~TPdfDictionaryWrapper() = default;

    virtual void AttachDictionary(TPdfDictionary* dictionary) { Wrapped = dictionary; }
    TPdfDictionary* Dictionary() const { return Wrapped; }

private:
    TPdfDictionary* Wrapped = nullptr;
};

// The information dictionary.
class TPdfInfo : public TPdfDictionaryWrapper {
public:
    void SetCreationDate(const TPdfDateTime& value);
    void SetModDate(const TPdfDateTime& value);
    void SetCreator(const std::string& value);
    void SetTitle(const std::string& value);
};

// The catalog.
class TPdfCatalog : public TPdfDictionaryWrapper {
public:
    // 0 SinglePage, 1 OneColumn, 2 TwoColumnLeft, 3 TwoColumnRight.
    void SetPageLayout(int index);
    // Only a dictionary whose Type is Pages becomes the catalog's page tree.
    void SetPagesRoot(TPdfDictionary* pages);
};

class TPdfPage : public TPdfDictionary {
public:
    // A page of the document's current default size; the document registers it.
    explicit TPdfPage(TPdfDocument& document);

    virtual void SetPageWidth(std::int32_t width);
    virtual void SetPageHeight(std::int32_t height);

    TPdfDocument& Document() const { return *Owner; }
    // The array under "MediaBox", [0 0 width height]; none once that entry has been removed
    // or holds something else. Looked up each time, so that no pointer outlives the entry.
    TPdfArray* MediaBoxArray() const;

private:
    // The media box with four numbers to set a side in; a missing or malformed one is
    // replaced by one of the document's default size.
    TPdfArray& EditableMediaBox();

    TPdfDocument* Owner;
};

// A whole PDF file in memory: catalog (object 1), information dictionary (2), page-tree root
// (3), then pages, their content streams and images in the order they are made. It owns
// everything made for it; callers hold it in a std::unique_ptr and free only the document.
class TPdfDocument : public TPdfStreamOwner, public TPdfXObjectLookup {
public:
    // Code page 0 means the system's, 65001 (UTF-8).
    explicit TPdfDocument(std::int32_t codePage = 0);
    TPdfDocument(const TPdfDocument&) = delete;
    TPdfDocument& operator=(const TPdfDocument&) = delete;
    virtual ~TPdfDocument();

    // Starts an empty document anew (objects 1 to 3), discarding any earlier content.
    void StartDocument();
    // Frees every object of the document; the canvas is unbound.
    void DiscardDocument();
    void BuildInfo();
    TPdfDictionary* BuildPagesNode();

    // A new page of the current default size, attached to the page tree and bound to the
    // canvas; owned by the document. Raises EPdfInvalidOperation "AddPage" without page tree.
    virtual TPdfPage* AddPage();

    // Makes an XObject known under a resource name. Registering an object again has no
    // effect; another object under a taken name raises EPdfInvalidValue
    // "RegisterXObject: dup name <name>". A direct object is handed over by std::unique_ptr.
    void RegisterXObject(TPdfXObject* object, std::string_view name);
    TPdfXObject* RegisterXObject(std::unique_ptr<TPdfXObject> object, std::string_view name);
    // The XObject registered under exactly this name, or none.
    TPdfXObject* LookupXObject(std::string_view name) const override;

    // Keeps every page before the current one, with its content and the images in its
    // resources, as the bytes they will be written as (TPdfWrittenObject), so that a long
    // document's memory does not grow with its finished pages; the file comes out the same.
    // For a caller that is done with those pages: their objects are gone, pointers to them
    // are invalid, and their images are no longer found by name.
    void WriteAheadFinishedPages();

    // Writes the whole file; ModDate is stamped with now, or the current local time when now
    // is zero. Raises EPdfInvalidOperation "GetPage" when no page was added; errors of the
    // destination pass through.
    virtual void SaveToStream(TStream& destination, const TPdfDateTime& now = {});
    // Writes the file atomically: into a temporary file beside it, renamed over the path only
    // once complete. False on any failure, and then whatever stood at the path is untouched;
    // failure (when given) then receives the reason ("No space left on device", or the
    // message naming an image's source file that changed since it was read). ModDate as
    // SaveToStream stamps it.
    bool SaveToFile(const std::string& fileName, std::string* failure = nullptr,
                    const TPdfDateTime& now = {});
    // Called while saving with the share of the save done so far (0 to 1); the writing of
    // large image contents is most of a save.
    void SetSaveProgress(std::function<void(double)> progress) {
        SaveProgress = std::move(progress);
    }

    // Objects made once per document and shared by its pages (a font), under a key; none
    // until set, and none once the document is discarded or started anew.
    TPdfObject* SharedObject(std::string_view key) const;
    void SetSharedObject(std::string_view key, TPdfObject* object);

    TPdfInfo& Info();
    TPdfCatalog* Catalog() const { return CatalogWrapper; }
    TPdfCanvas& Canvas() const { return *PageCanvas; }
    TPdfDictionary* CurrentPages() const { return PagesNode; }
    TPdfTrailer& Trailer() const;

    // TPdfStreamOwner
    TPdfXref& Xref() override;
    std::uint8_t StreamCompression() const override { return Compression; }
    std::int32_t CodePage() const override { return Page; }

    void SetStreamCompression(std::uint8_t value) { Compression = value; }
    std::int32_t JpegQuality() const { return Quality; }
    void SetJpegQuality(std::int32_t value) { Quality = value; }

    // 0 A4, 1 A5, 2 A3, 3 Letter, 4 Legal copy their size; 5 (user-defined) keeps it.
    std::uint8_t DefaultPaperSize() const { return PaperSize; }
    void SetDefaultPaperSize(std::uint8_t index);
    std::int32_t DefaultPageWidth() const { return PageWidth; }
    std::int32_t DefaultPageHeight() const { return PageHeight; }
    // Setting a side makes the paper size user-defined.
    void SetDefaultPageWidth(std::int32_t width);
    void SetDefaultPageHeight(std::int32_t height);

private:
    TPdfCatalog* CatalogWrapper = nullptr;
    TPdfDictionary* PagesNode = nullptr;
    std::unique_ptr<TPdfCanvas> PageCanvas;
    std::unique_ptr<TPdfRawText> HeaderText;
    std::unique_ptr<TPdfTrailer> TrailerPart;
    std::unique_ptr<TPdfXref> XrefTable;
    TPdfInfo* InfoWrapper = nullptr;
    std::vector<std::unique_ptr<TPdfDictionaryWrapper>> OwnedWrappers;
    std::unique_ptr<TPdfArray> XObjects;
    std::map<std::string, TPdfXObject*, std::less<>> XObjectsByName;
    // Pages (by their place in the page tree) before this one are written ahead.
    std::size_t PagesWrittenAhead = 0;
    std::map<std::string, TPdfObject*, std::less<>> SharedObjects;
    std::int32_t PageWidth = 0;
    std::int32_t PageHeight = 0;
    std::uint8_t PaperSize = 0;
    std::uint8_t Compression = 1;
    std::int32_t Page;
    std::int32_t Quality = 0;
    std::function<void(double)> SaveProgress;
};

} // namespace mosaro
