/*
 * Turns drawing calls into page-description operators appended to the content stream of the bound
 * page, and enters the XObjects and fonts a page uses into that page's Resources dictionary.
 * BindPage sets both the page and its stream. While no stream is bound, every operator writer
 * silently writes nothing, while GetPage, AttachXObject and AttachFont throw instead. DrawXObject
 * and DrawOrientedXObject attach the object first, then wrap a q, cm, Do, Q sequence so the matrix
 * they set ends with the drawing. Text goes the same way, between BeginText and EndText, with the
 * font attached to the page before SetFont names it.
 */
#include "pdf/PdfCanvas.h"

#include "pdf/PdfErrors.h"
#include "pdf/PdfObjects.h"

#include <string>

namespace mosaro {

// Settling happens only on a switch to another, non-null page while a stream is bound: unbinding
// with nullptr or binding the same page again leaves the stream unsettled.
void TPdfCanvas::BindPage(TPdfDictionary* page) {
    // The page drawn so far is done: its content takes no more memory than it needs.
    if (Content != nullptr && page != nullptr && page != CurrentPage) {
        Content->Settle();
    }
    CurrentPage = page;
    // Content stays null when the page has no Contents entry or it is not a TPdfStream; the
    // operator writers then write nothing for this page.
    Content = page != nullptr ? dynamic_cast<TPdfStream*>(page->Lookup("Contents")) : nullptr;
}

TPdfDictionary* TPdfCanvas::GetPage() const {
    if (CurrentPage == nullptr) {
        throw EPdfInvalidOperation("GetPage");
    }
    return CurrentPage;
}

void TPdfCanvas::AttachXObject(std::string_view name) {
    // The name is checked before the page, so an unknown name raises before "no XObject", and in
    // both cases nothing has been written yet.
    TPdfXObject* object = XObjects->LookupXObject(name);
    if (object == nullptr) {
        throw EPdfInvalidValue("DrawXObject: unknown " + std::string(name));
    }
    auto* resources = CurrentPage != nullptr
                          ? dynamic_cast<TPdfDictionary*>(CurrentPage->Lookup("Resources"))
                          : nullptr;
    auto* xobjects = resources != nullptr
                         ? dynamic_cast<TPdfDictionary*>(resources->Lookup("XObject"))
                         : nullptr;
    if (xobjects == nullptr) {
        throw EPdfInvalidValue("DrawXObject: no XObject");
    }
    // An entry already under the name is kept: drawing one image several times on a page adds it
    // once, and a different object already under that name is not replaced.
    if (xobjects->FindElement(name) == nullptr) {
        xobjects->Put(name, object);
    }
}

void TPdfCanvas::DrawXObject(std::string_view name, float x, float y, float w, float h) {
    AttachXObject(name);
    SaveGraphicsState();
    // Maps the unit square onto the rectangle: with x 50, y 20, w 200, h 100 the matrix is 200 0 0
    // 100 50 20, so the corner (1, 1) lands at (250, 120).
    ConcatMatrix(w, 0, 0, h, x, y);
    InvokeXObject(name);
    RestoreGraphicsState();
}

void TPdfCanvas::DrawOrientedXObject(std::string_view name, float x, float y, float w, float h,
                                     int orientation) {
    // The image's unit square (u to the right, v up, its first row at the top) goes to the
    // rectangle so that the picture appears as a viewer shows it.
    const float right = x + w;
    const float top = y + h;
    // Each case attaches before saving, so a throw from AttachXObject leaves no unmatched q. For
    // case 6 the matrix maps (u, v) to (x + w*v, top - h*u): the stored top-left corner (0, 1)
    // goes to (right, top) and the stored top-right (1, 1) to (right, y), a quarter turn
    // clockwise.
    switch (orientation) {
    case 2: // mirrored left to right
        AttachXObject(name);
        SaveGraphicsState();
        ConcatMatrix(-w, 0, 0, h, right, y);
        break;
    case 3: // turned half way round
        AttachXObject(name);
        SaveGraphicsState();
        ConcatMatrix(-w, 0, 0, -h, right, top);
        break;
    case 4: // mirrored top to bottom
        AttachXObject(name);
        SaveGraphicsState();
        ConcatMatrix(w, 0, 0, -h, x, top);
        break;
    case 5: // mirrored along the diagonal from the top-left corner
        AttachXObject(name);
        SaveGraphicsState();
        ConcatMatrix(0, -h, -w, 0, right, top);
        break;
    case 6: // shown turned a quarter clockwise
        AttachXObject(name);
        SaveGraphicsState();
        ConcatMatrix(0, -h, w, 0, x, top);
        break;
    case 7: // mirrored along the other diagonal
        AttachXObject(name);
        SaveGraphicsState();
        ConcatMatrix(0, h, w, 0, x, y);
        break;
    case 8: // shown turned a quarter anticlockwise
        AttachXObject(name);
        SaveGraphicsState();
        ConcatMatrix(0, h, -w, 0, right, y);
        break;
    // Orientation 1 and every value outside 2..8 land here; DrawXObject does its own save and
    // restore, so the return skips the shared tail below.
    default:
        DrawXObject(name, x, y, w, h);
        return;
    }
    InvokeXObject(name);
    RestoreGraphicsState();
}

void TPdfCanvas::SaveGraphicsState() {
    if (Content != nullptr) {
        Content->ContentWriter().PutText("q\n");
    }
}

void TPdfCanvas::RestoreGraphicsState() {
    if (Content != nullptr) {
        Content->ContentWriter().PutText("Q\n");
    }
}

// The six values go out in the order a to f, the order in which both cm and Tm take them.
void TPdfCanvas::PutMatrix(const std::array<float, 6>& matrix, std::string_view op) {
    if (Content != nullptr) {
        auto& writer = Content->ContentWriter();
        for (const float value : matrix) {
            writer.PutRealSpaced(value);
        }
        writer.PutText(op);
    }
}

void TPdfCanvas::ConcatMatrix(float a, float b, float c, float d, float e, float f) {
    PutMatrix({a, b, c, d, e, f}, "cm\n");
}

void TPdfCanvas::InvokeXObject(std::string_view name) {
    if (Content != nullptr) {
        Content->ContentWriter().PutChar('/').PutText(name).PutText(" Do\n");
    }
}

void TPdfCanvas::AttachFont(std::string_view name, TPdfDictionary* font) {
    auto* resources = CurrentPage != nullptr
                          ? dynamic_cast<TPdfDictionary*>(CurrentPage->Lookup("Resources"))
                          : nullptr;
    auto* fonts =
        resources != nullptr ? dynamic_cast<TPdfDictionary*>(resources->Lookup("Font")) : nullptr;
    // Fails when no page is bound, when the page's Resources lacks a Font dictionary, or when font
    // is null; an entry already under the name is kept as it is.
    if (fonts == nullptr || font == nullptr) {
        throw EPdfInvalidValue("AttachFont: no Font");
    }
    if (fonts->FindElement(name) == nullptr) {
        fonts->Put(name, font);
    }
}

void TPdfCanvas::BeginText() {
    if (Content != nullptr) {
        Content->ContentWriter().PutText("BT\n");
    }
}

void TPdfCanvas::EndText() {
    if (Content != nullptr) {
        Content->ContentWriter().PutText("ET\n");
    }
}

void TPdfCanvas::SetTextRenderMode(int mode) {
    if (Content != nullptr) {
        Content->ContentWriter().PutIntegerSpaced(mode).PutText("Tr\n");
    }
}

void TPdfCanvas::SetFont(std::string_view name, float size) {
    if (Content != nullptr) {
        Content->ContentWriter()
            .PutChar('/')
            .PutEscapedName(name)
            .PutChar(' ')
            .PutRealSpaced(size)
            .PutText("Tf\n");
    }
}

void TPdfCanvas::SetTextMatrix(float a, float b, float c, float d, float e, float f) {
    PutMatrix({a, b, c, d, e, f}, "Tm\n");
}

void TPdfCanvas::ShowCodes(std::u16string_view codes) {
    if (Content != nullptr) {
        Content->ContentWriter()
            .PutChar('<')
            .PutWideHex(codes.data(), codes.size())
            .PutText("> Tj\n");
    }
}

} // namespace mosaro
