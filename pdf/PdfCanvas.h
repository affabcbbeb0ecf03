#pragma once

#include <array>
#include <string_view>

namespace mosaro {

class TPdfDictionary;
class TPdfStream;
class TPdfXObject;

// Where a canvas finds the XObjects it draws by name: the document that registered them.
class TPdfXObjectLookup {
public:
    // The XObject registered under exactly this name, or none.
    virtual TPdfXObject* LookupXObject(std::string_view name) const = 0;

protected:
    TPdfXObjectLookup() = default;
    TPdfXObjectLookup(const TPdfXObjectLookup&) = default;
    TPdfXObjectLookup& operator=(const TPdfXObjectLookup&) = default;
    ~TPdfXObjectLookup() = default;
};

// Writes page-description operators into the content stream of the document's newest page:
// a page dictionary whose Contents is that stream and whose Resources name what it draws.
// Numbers go into the stream as given: the canvas neither flips nor scales coordinates.
class TPdfCanvas {
public:
    explicit TPdfCanvas(const TPdfXObjectLookup& xobjects) : XObjects(&xobjects) {}
    TPdfCanvas(const TPdfCanvas&) = delete;
    TPdfCanvas& operator=(const TPdfCanvas&) = delete;
    virtual ~TPdfCanvas() = default;

    // Makes the page current (none unbinds).
    virtual void BindPage(TPdfDictionary* page);
    // The current page; raises EPdfInvalidOperation "GetPage" when none is bound.
    TPdfDictionary* GetPage() const;

    // Paints the XObject registered under the name into the rectangle with lower-left corner
    // (x, y), width w and height h. Raises EPdfInvalidValue "DrawXObject: unknown <name>" or
    // "DrawXObject: no XObject" (no page bound) before anything is written.
    void DrawXObject(std::string_view name, float x, float y, float w, float h);
    // The same for a picture stored turned or mirrored as Exif orientation 1..8 says: the
    // rectangle is what is shown (w and h already swapped for 5..8), and the matrix turns the
    // picture upright into it. Orientation 1, and any value outside 1..8, is DrawXObject.
    void DrawOrientedXObject(std::string_view name, float x, float y, float w, float h,
                             int orientation);
    // Makes a registered XObject available to the current page's resources.
    void AttachXObject(std::string_view name);

    void SaveGraphicsState();
    void RestoreGraphicsState();
    void ConcatMatrix(float a, float b, float c, float d, float e, float f);
    void InvokeXObject(std::string_view name);

    // Text: makes the font available to the current page's resources under the name
    // (EPdfInvalidValue "AttachFont: no Font" without a page), then the text operators.
    void AttachFont(std::string_view name, TPdfDictionary* font);
    void BeginText();
    void EndText();
    // 0 fill ... 3 neither fill nor stroke (invisible), as the format numbers them.
    void SetTextRenderMode(int mode);
    void SetFont(std::string_view name, float size);
    void SetTextMatrix(float a, float b, float c, float d, float e, float f);
    // Shows two-byte character codes, written as a hexadecimal string.
    void ShowCodes(std::u16string_view codes);

    TPdfDictionary* Page() const { return CurrentPage; }
    TPdfStream* ContentStream() const { return Content; }

private:
    // Writes the six numbers of a matrix followed by the operator that takes them.
    void PutMatrix(const std::array<float, 6>& matrix, std::string_view op);

    TPdfStream* Content = nullptr;
    TPdfDictionary* CurrentPage = nullptr;
    const TPdfXObjectLookup* XObjects;
};

} // namespace mosaro
