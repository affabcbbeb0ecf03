#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace mosaro {

// Checks the table and header segments of a Huffman-coded JPEG file as a decoder checks them
// before it decodes a scan, without touching the entropy-coded data: Huffman tables must be
// prefix codes that fit their code space, every table a scan or the frame refers to must be
// defined, the frame's components and sampling factors must be sound and a scan may only name
// components of the frame. A file that fails here would make a decoder give up (or draw a
// blank page) however its scans look. Feed the segments' data (after their length field) in
// file order; each call returns false at the first fault.
class TJpegTableCheck {
public:
    // A frame header (SOF0 to SOF2). Only the first frame of a file counts.
    bool Frame(const std::uint8_t* data, std::size_t size, bool progressive);
    // DHT: one or more Huffman tables. A table may be redefined between scans.
    bool HuffmanTables(const std::uint8_t* data, std::size_t size);
    // DQT: one or more quantisation tables.
    bool QuantisationTables(const std::uint8_t* data, std::size_t size);
    // SOS: the scan's components and the tables they use, which must be defined by now.
    bool Scan(const std::uint8_t* data, std::size_t size);

private:
    static constexpr std::size_t kMaxComponents = 4;
    static constexpr std::size_t kTableSlots = 4;

    struct TComponent {
        int Id = 0;
        int Horizontal = 0;
        int Vertical = 0;
        int QuantisationTable = 0;
    };
    // What a Huffman table slot holds: nothing yet, a table the decoder refuses to build when
    // a scan uses it, or a sound table.
    enum class TSlot : std::uint8_t { Empty, Faulty, Sound };

    std::array<TComponent, kMaxComponents> Components{};
    std::size_t ComponentCount = 0;
    bool Progressive = false;
    bool FrameSeen = false;
    std::array<TSlot, kTableSlots> DcTables{};
    std::array<TSlot, kTableSlots> AcTables{};
    std::array<bool, kTableSlots> QuantisationDefined{};
};

} // namespace mosaro
