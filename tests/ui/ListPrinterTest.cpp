/*
 * Prints image lists to PDF through the list printer on a Qt PDF printer, then reads each file
 * back with poppler's pdftotext and pdffonts. The checks cover page breaks, page numbers, margins,
 * wrapped and shortened folders, paper and orientation, the font, control characters in names, and
 * the error for an unwritable target. ReadWords turns pdftotext's -bbox output into pages of
 * positioned words, which ExpectPagesNumberedAndInside checks; the other checks compare layout or
 * raw text. Each test gets a fresh scratch folder from the fixture, which is deleted with it.
 */
#include "ui/ListPrinter.h"

#include "tests/support/ProgramRun.h"
#include "tests/support/ScratchFolder.h"

#include <QFontInfo>
#include <QPrinter>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace mosaro {
namespace {

using test::RunTool;
using test::TScratchFolder;

// One extracted word. Only the left, top and right edges are kept, because the pattern matches
// yMax but does not capture it.
struct TWord {
    double XMin = 0;
    double YMin = 0;
    double XMax = 0;
    QString Text;
};

// Page size and word boxes are in points, as pdftotext reports them.
struct TPrintedPage {
    double Width = 0;
    double Height = 0;
    std::vector<TWord> Words; // in reading order
};

// Printed as after a page set-up that chose this orientation and paper.
void PrintToPdf(const std::string& path, const std::vector<TImageListEntry>& entries,
                QPageLayout::Orientation orientation = QPageLayout::Portrait,
                QPageSize::PageSizeId paper = QPageSize::A4) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(path));
    // The defaults are applied first, so the orientation and paper set next override anything they
    // chose, as a later page set-up would.
    ApplyListPrintDefaults(printer);
    printer.setPageOrientation(orientation);
    printer.setPageSize(QPageSize(paper));
    PrintImageList(printer, entries);
}

QString Pdftotext(const std::string& mode, const std::string& pdf) {
    // With "-" as the output file the text comes back on standard output. A failed run is only an
    // EXPECT, so the caller still gets whatever output there was.
    const test::TProgramRun run = RunTool({"pdftotext", mode, pdf, "-"});
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
    // The font's ligatures ("fi") come back as single characters; compare letters instead.
    return QString::fromStdString(run.Output).normalized(QString::NormalizationForm_KC);
}

// Pages and words with their boxes, as poppler's text extraction finds them (points, y down).
std::vector<TPrintedPage> ReadWords(const std::string& pdf) {
    const QString html = Pdftotext("-bbox", pdf);
    // Both patterns are static, so they are compiled once for all calls. The word text is captured
    // up to the next '<'.
    static const QRegularExpression pageTag(R"re(<page width="([\d.]+)" height="([\d.]+)">)re");
    static const QRegularExpression wordTag(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="[\d.]+">([^<]*)</word>)re");
    std::vector<TPrintedPage> pages;
    // Splitting on the closing tag gives one chunk per page, plus a trailing chunk with no page
    // tag, which the hasMatch check skips.
    for (const QString& chunk : html.split("</page>")) {
        const QRegularExpressionMatch page = pageTag.match(chunk);
        if (!page.hasMatch()) {
            continue;
        }
        TPrintedPage& printed = pages.emplace_back();
        printed.Width = page.captured(1).toDouble();
        printed.Height = page.captured(2).toDouble();
        // globalMatch walks the words in document order, and the callers treat that as reading
        // order.
        for (auto words = wordTag.globalMatch(chunk); words.hasNext();) {
            const QRegularExpressionMatch word = words.next();
            printed.Words.push_back({word.captured(1).toDouble(), word.captured(2).toDouble(),
                                     word.captured(3).toDouble(), word.captured(4)});
        }
    }
    return pages;
}

// Removes every run of whitespace, so text split by column gaps or line wraps joins up. For
// example, "photo-001.jpg   /home/user/" becomes "photo-001.jpg/home/user/".
QString WithoutBlanks(QString text) {
    static const QRegularExpression blanks(R"(\s+)");
    return text.remove(blanks);
}

// Every word lies inside the margins; the first line is "Page k of n", centred above everything
// else.
void ExpectPagesNumberedAndInside(const std::vector<TPrintedPage>& pages) {
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const TPrintedPage& page = pages[i];
        SCOPED_TRACE("page " + std::to_string(i + 1));
        // The four words of "Page k of n" must exist before the first four are indexed; ASSERT
        // stops this page's checks if they are missing.
        ASSERT_GE(page.Words.size(), 4U);
        // 15 mm in points (15 × 72 / 25.4 ≈ 42.5). The ±1 point below absorbs rounding in the
        // extracted boxes.
        const double margin = 15 * 72 / 25.4;
        for (const TWord& word : page.Words) {
            EXPECT_GE(word.XMin, margin - 1) << word.Text.toStdString();
            EXPECT_LE(word.XMax, page.Width - margin + 1) << word.Text.toStdString();
        }
        const std::vector<TWord> number(page.Words.begin(), page.Words.begin() + 4);
        EXPECT_EQ(number[0].Text, "Page");
        EXPECT_EQ(number[1].Text, QString::number(i + 1));
        EXPECT_EQ(number[2].Text, "of");
        EXPECT_EQ(number[3].Text, QString::number(pages.size()));
        // The middle of the span from "Page" to the page count must lie within 2 points of the
        // page's centre, e.g. 297.6 on an A4 page 595.3 points wide.
        EXPECT_NEAR((number[0].XMin + number[3].XMax) / 2, page.Width / 2, 2.0);
        // Every later word, the column headings included, must start lower than "Page", because y
        // grows downward.
        for (auto word = page.Words.begin() + 4; word != page.Words.end(); ++word) {
            EXPECT_GT(word->YMin, number[0].YMin) << word->Text.toStdString();
        }
    }
}

// Builds "/home/user/" followed by one "a-rather-long-folder-name-i/" part per segment. For
// example, 2 segments give ".../a-rather-long-folder-name-0/a-rather-long-folder-name-1/".
std::string LongFolder(int segments) {
    std::string folder = "/home/user/";
    for (int i = 0; i < segments; ++i) {
        folder += "a-rather-long-folder-name-" + std::to_string(i) + "/";
    }
    return folder;
}

// The fixture gives each test its own scratch folder, removed when the test ends.
class ListPrinterTest : public testing::Test {
protected:
    TScratchFolder Scratch;
};

TEST_F(ListPrinterTest, TwoHundredEntriesPrintOnSeveralPagesEachExactlyOnce) {
    std::vector<TImageListEntry> entries;
    for (int i = 1; i <= 200; ++i) {
        // Names run from photo-001.jpg to photo-200.jpg, so every file name is distinct and each
        // can be counted once.
        const QString name = QString("photo-%1.jpg").arg(i, 3, 10, QChar('0'));
        // Every 25th entry lies deep down a folder far wider than the page.
        const std::string folder = i % 25 == 0
                                       ? LongFolder(12)
                                       : "/home/user/Pictures/Trip-" + std::to_string(i % 7) + "/";
        entries.push_back({name.toStdString(), folder, 0});
    }
    const std::string pdf = Scratch / "list.pdf";
    PrintToPdf(pdf, entries);

    // pdftotext ends each page with a form feed; SkipEmptyParts drops the empty piece after the
    // last one.
    const QStringList pages = Pdftotext("-layout", pdf).split('\f', Qt::SkipEmptyParts);
    // Two hundred rows need at least three pages.
    ASSERT_GE(pages.size(), 3);
    for (qsizetype i = 0; i < pages.size(); ++i) {
        const QStringList lines = pages[i].split('\n', Qt::SkipEmptyParts);
        ASSERT_GE(lines.size(), 2);
        EXPECT_EQ(lines[0].trimmed(), QString("Page %1 of %2").arg(i + 1).arg(pages.size()));
        EXPECT_TRUE(lines[1].contains(QRegularExpression(R"(^\s*File name\s+File location\s*$)")))
            << lines[1].toStdString();
    }

    // In drawing order every row reads as its name followed by its whole folder, wrapped
    // lines included, and nothing is printed twice.
    const QString text = WithoutBlanks(Pdftotext("-raw", pdf));
    for (const TImageListEntry& entry : entries) {
        const QString row = QString::fromStdString(entry.FileName + entry.Folder);
        // The name followed directly by its whole folder, found exactly once, shows the row was
        // drawn complete and in order across its wrapped lines. The name alone found once shows no
        // row was repeated at a page break.
        EXPECT_EQ(text.count(row), 1) << row.toStdString();
        EXPECT_EQ(text.count(QString::fromStdString(entry.FileName)), 1) << entry.FileName;
    }

    ExpectPagesNumberedAndInside(ReadWords(pdf));
}

TEST_F(ListPrinterTest, CellTallerThanAPageIsShortenedInTheMiddle) {
    // 600 segments make a folder of nearly 18,000 characters, far taller than a page once wrapped.
    const std::string huge = LongFolder(600);
    const std::vector<TImageListEntry> entries{
        {"first.jpg", "/tmp/", 0}, {"huge.jpg", huge, 0}, {"last.jpg", "/tmp/", 0}};
    const std::string pdf = Scratch / "huge.pdf";
    PrintToPdf(pdf, entries);

    const std::vector<TPrintedPage> pages = ReadWords(pdf);
    ExpectPagesNumberedAndInside(pages);
    const QString text = WithoutBlanks(Pdftotext("-raw", pdf));
    // Both ends of the folder stay, an ellipsis (read back as "...") stands for the middle.
    const qsizetype start = text.indexOf("huge.jpg/home/user/a-rather-long-folder-name-0/");
    const qsizetype ellipsis = text.indexOf("...", start);
    const qsizetype end = text.indexOf("a-rather-long-folder-name-599/", ellipsis);
    EXPECT_GE(start, 0);
    EXPECT_GT(ellipsis, start);
    EXPECT_GT(end, ellipsis);
    // A segment from the middle must be gone, so the cell really was shortened rather than split
    // over pages.
    EXPECT_FALSE(text.contains("a-rather-long-folder-name-300/"));
    // The rows on either side of the shortened cell are printed once each, neither lost nor
    // repeated.
    EXPECT_EQ(text.count("first.jpg"), 1);
    EXPECT_EQ(text.count("last.jpg"), 1);
}

TEST_F(ListPrinterTest, PrintsOnThePageSetUpBeforeInTheListFont) {
    const std::string pdf = Scratch / "landscape.pdf";
    PrintToPdf(pdf, {{"a.jpg", "/pictures/", 0}}, QPageLayout::Landscape, QPageSize::A5);

    // A5 (148 x 210 mm) turned sideways, in points.
    const std::vector<TPrintedPage> pages = ReadWords(pdf);
    ASSERT_EQ(pages.size(), 1U);
    // Width is the long side because landscape swaps the two dimensions.
    EXPECT_NEAR(pages[0].Width, 595.3, 1.0);
    EXPECT_NEAR(pages[0].Height, 419.5, 1.0);
    ExpectPagesNumberedAndInside(pages);

    const QFont font = ImageListPrintFont();
    EXPECT_EQ(font.pointSizeF(), 10.0);
    // QFontInfo gives the family actually resolved. Blanks are stripped because font names in a
    // PDF carry none.
    const std::string family = WithoutBlanks(QFontInfo(font).family()).toStdString();
    const test::TProgramRun fonts = RunTool({"pdffonts", pdf});
    ASSERT_EQ(fonts.ExitCode, 0) << fonts.Output;
    EXPECT_NE(fonts.Output.find(family), std::string::npos) << family << "\n" << fonts.Output;
}

TEST_F(ListPrinterTest, EmptyListPrintsTheHeadingsOnOnePage) {
    const std::string pdf = Scratch / "empty.pdf";
    PrintToPdf(pdf, {});
    const QString text = Pdftotext("-layout", pdf);
    EXPECT_TRUE(text.contains("Page 1 of 1"));
    EXPECT_TRUE(text.contains("File name"));
    EXPECT_TRUE(text.contains("File location"));
}

TEST_F(ListPrinterTest, ControlCharactersInNamesStayOnTheirRow) {
    const std::string pdf = Scratch / "control.pdf";
    // The file name holds a newline and the folder holds a tab.
    PrintToPdf(pdf, {{"two\nlines.jpg", "/odd\tfolder/", 0}, {"next.jpg", "/pictures/", 0}});
    const QStringList lines = Pdftotext("-layout", pdf).split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 4);
    // Each control character prints as U+FFFD, so both columns of the first row stay on its own
    // line and the next row follows directly.
    EXPECT_TRUE(lines[2].contains(QRegularExpression(
        QString("^two%1lines\\.jpg\\s+/odd%1folder/$").arg(QChar(QChar::ReplacementCharacter)))))
        << lines[2].toStdString();
    EXPECT_TRUE(lines[3].contains(QRegularExpression(R"(^next\.jpg\s+/pictures/$)")))
        << lines[3].toStdString();
}

TEST_F(ListPrinterTest, UnwritableTargetIsAnErrorNamingIt) {
    // operator/ creates nothing, so the folder "missing-folder" does not exist and the PDF cannot
    // be opened.
    const std::string pdf = Scratch / "missing-folder/list.pdf";
    try {
        PrintToPdf(pdf, {{"a.jpg", "/pictures/", 0}});
        // Reached only if no exception is thrown. Any exception of another type escapes the catch
        // and fails the test.
        FAIL() << "printing succeeded";
    } catch (const EPrintError& error) {
        EXPECT_NE(std::string(error.what()).find(pdf), std::string::npos) << error.what();
    }
}

} // namespace
} // namespace mosaro
