#include "pdf/PdfCanvas.h"

#include "pdf/PdfDocument.h"
#include "pdf/PdfErrors.h"

#include <string>

namespace mosaro {

void TPdfCanvas::BindPage(TPdfPage* page) {
    CurrentPage = page;
    Content = page != nullptr ? dynamic_cast<TPdfStream*>(page->Lookup("Contents")) : nullptr;
}

TPdfPage* TPdfCanvas::GetPage() const {
    if (CurrentPage == nullptr) {
        throw EPdfInvalidOperation("GetPage");
    }
    return CurrentPage;
}

void TPdfCanvas::AttachXObject(std::string_view name) {
    TPdfXObject* object = Document->LookupXObject(name);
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
    if (xobjects->FindElement(name) == nullptr) {
        xobjects->Put(name, object);
    }
}

void TPdfCanvas::DrawXObject(std::string_view name, float x, float y, float w, float h) {
    AttachXObject(name);
    SaveGraphicsState();
    ConcatMatrix(w, 0, 0, h, x, y);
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

void TPdfCanvas::ConcatMatrix(float a, float b, float c, float d, float e, float f) {
    if (Content != nullptr) {
        Content->ContentWriter()
            .PutRealSpaced(a)
            .PutRealSpaced(b)
            .PutRealSpaced(c)
            .PutRealSpaced(d)
            .PutRealSpaced(e)
            .PutRealSpaced(f)
            .PutText("cm\n");
    }
}

void TPdfCanvas::InvokeXObject(std::string_view name) {
    if (Content != nullptr) {
        Content->ContentWriter().PutChar('/').PutText(name).PutText(" Do\n");
    }
}

} // namespace mosaro
