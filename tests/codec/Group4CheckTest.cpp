// The Group 4 line walk that checks a copied page: every page libtiff's encoder writes must be
// sound to it, whatever its runs, and damaged data must be caught at the line it spoils.

#include "codec/Group4Check.h"

#include "codec/Group4Encoder.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace mosaro {
namespace {

struct TPage {
    int Width = 0;
    int Height = 0;
    // One bit per pixel, most significant first, 0 black.
    std::vector<std::uint8_t> Rows;

    std::size_t RowBytes() const { return (static_cast<std::size_t>(Width) + 7) / 8; }
    void SetBlack(int x, int y) {
        Rows[y * RowBytes() + x / 8] &= static_cast<std::uint8_t>(~(0x80U >> (x % 8)));
    }
};

TPage WhitePage(int width, int height) {
    TPage page{width, height, {}};
    page.Rows.assign(page.RowBytes() * static_cast<std::size_t>(height), 0xFF);
    return page;
}

std::vector<std::uint8_t> Coded(const TPage& page) {
    std::vector<std::uint8_t> coded;
    EXPECT_TRUE(EncodeGroup4(page.Rows.data(), page.RowBytes(), page.Width, page.Height, coded));
    return coded;
}

int Walk(const std::vector<std::uint8_t>& coded, int width, int height) {
    return SoundGroup4Lines(coded.data(), coded.size(), width, height);
}

// Pages whose lines use every run code of both colours, every mode, and the edges of a line.
std::vector<std::pair<std::string, TPage>> SoundPages() {
    std::vector<std::pair<std::string, TPage>> pages;
    // Line n: a white run of n, a black run of n, then white; and the same in reverse colours.
    // Runs up to 2,600 take every terminating, make-up and shared make-up code.
    constexpr int Longest = 2600;
    TPage runs = WhitePage(2 * Longest + 3, 2 * (Longest + 1));
    for (int n = 0; n <= Longest; ++n) {
        for (int x = n; x < 2 * n; ++x) {
            runs.SetBlack(x, 2 * n);
        }
        for (int x = 0; x < n; ++x) {
            runs.SetBlack(x, 2 * n + 1);
        }
        for (int x = 2 * n; x < runs.Width; ++x) {
            runs.SetBlack(x, 2 * n + 1);
        }
    }
    pages.emplace_back("every run length", std::move(runs));
    // Noise: short runs, vertical modes of every offset, pass modes.
    std::mt19937 random(28);
    TPage noise = WhitePage(203, 97);
    for (int y = 0; y < noise.Height; ++y) {
        for (int x = 0; x < noise.Width; ++x) {
            if (random() % 3 == 0 || (y % 10 < 5 && x % 7 < (y % 4))) {
                noise.SetBlack(x, y);
            }
        }
    }
    pages.emplace_back("noise", std::move(noise));
    // Lines that begin or end black, a page one pixel wide, all black.
    TPage edges = WhitePage(13, 6);
    for (int y = 0; y < 3; ++y) {
        edges.SetBlack(0, y);
        edges.SetBlack(12, y + 3);
    }
    pages.emplace_back("black at the edges", std::move(edges));
    TPage narrow = WhitePage(1, 9);
    narrow.SetBlack(0, 4);
    pages.emplace_back("one pixel wide", std::move(narrow));
    TPage black = WhitePage(40, 4);
    std::fill(black.Rows.begin(), black.Rows.end(), 0);
    pages.emplace_back("all black", std::move(black));
    return pages;
}

TEST(Group4Check, EverySoundPageIsWalkedToItsLastLine) {
    for (const auto& [name, page] : SoundPages()) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Walk(Coded(page), page.Width, page.Height), page.Height);
    }
}

TEST(Group4Check, DamagedLinesAreFoundWhereTheyGoWrong) {
    const TPage page = SoundPages()[1].second;
    const std::vector<std::uint8_t> coded = Coded(page);
    ASSERT_EQ(Walk(coded, page.Width, page.Height), page.Height);

    // The page's end-of-block code comes where more lines are asked for.
    EXPECT_EQ(Walk(coded, page.Width, page.Height + 5), page.Height);
    // The lines do not fill a wider page, and overrun a narrower one.
    EXPECT_LT(Walk(coded, page.Width + 1, page.Height), page.Height);
    EXPECT_LT(Walk(coded, page.Width - 1, page.Height), page.Height);

    struct TDamage {
        std::string Name;
        std::vector<std::uint8_t> Data;
    };
    const std::size_t middle = coded.size() / 2;
    std::vector<TDamage> damages;
    damages.push_back({"cut in half", {coded.begin(), coded.begin() + middle}});
    damages.push_back({"nothing", {}});
    for (const std::uint8_t fill : {0x00, 0xFF}) {
        TDamage overwritten{"overwritten with " + std::to_string(fill), coded};
        std::fill_n(overwritten.Data.begin() + middle, 8, fill);
        damages.push_back(overwritten);
    }
    // An extension code (uncompressed data) as the first line's first code.
    damages.push_back({"extension", {0x02, 0x00, 0xFF, 0xFF}});
    for (const TDamage& damage : damages) {
        SCOPED_TRACE(damage.Name);
        EXPECT_LT(Walk(damage.Data, page.Width, page.Height), page.Height);
    }
}

} // namespace
} // namespace mosaro
