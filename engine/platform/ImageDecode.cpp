#include "ImageDecode.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// The one compiled copy of stb_image in the engine, kept private to this file (static functions), so
// no other library's copy can clash with it. Only the two formats the game ships or downloads.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
// A hard ceiling inside the decoder as well, for any path that does not ask for the size first.
#define STBI_MAX_DIMENSIONS 16384
#include <stb/stb_image.h>

namespace kb {

namespace {
void refuse(std::string_view what, const std::string& why) {
    logWarning("cannot decode " + std::string(what) + " as an image: " + why);
}

// The stb_image that Debian ships (2.27) trusts too much of a JPEG, so every JPEG is walked here first,
// segment by segment and scan by scan as that decoder would walk it, and refused when it holds:
//   - a Huffman table of more than 256 symbols (it writes up to 4080 values into a 256-entry table),
//     or one whose code lengths cannot be, or a table or a quantisation table used but never defined
//     (it would read uninitialised memory as a table);
//   - a segment that runs past the end of the data (it reads on as zeros);
//   - a scan whose data ends (at a marker) before its last block: it then takes more bits than it has,
//     its bit count goes negative, and the next refill shifts by 32 or more (undefined behaviour);
//   - a DC coefficient whose running sum or product leaves the range of an int;
//   - anything else in the headers or the coded data that it would refuse anyway.
// Later stb_image releases check most of this themselves.
namespace jpeg {

// stb_image's order of the coefficients, with its padding for runs that overshoot the block.
constexpr uint8_t kDezigzag[64 + 15] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48, 41, 34, 27, 20,
    13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51, 58, 59, 52, 45,
    38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63};

// A Huffman table as canonical codes: the codes of each length are consecutive numbers. Codes of up to
// 9 bits are also looked up by their next 9 bits at once.
struct Huffman {
    static constexpr int kFastBits = 9;
    bool defined = false;
    int first[17] = {}, last[17] = {}, index[17] = {}; // per length: first and last code, first symbol
    uint8_t values[256] = {};
    uint8_t fastLength[1 << kFastBits] = {}; // 0: no code of up to 9 bits starts so
    uint8_t fastSymbol[1 << kFastBits] = {};
};

struct Component {
    int id = 0, h = 1, v = 1, tq = 0;
    int x = 0, y = 0;           // samples of the component
    int coeffW = 0, coeffH = 0; // blocks, padded to whole MCUs
    int hd = 0, ha = 0;         // tables of the current scan
    int64_t dcPred = 0;
    // Progressive scans only: per block, bit p set when the coefficient at position p is not zero,
    // bit 0 once a first DC scan has cleared the block (before that its coefficients are garbage).
    std::vector<uint64_t> nonzero;
};

struct Frame {
    bool seen = false, progressive = false;
    int x = 0, y = 0, mcuX = 0, mcuY = 0;
    std::vector<Component> comps;
};

struct Scan {
    int count = 0, order[4] = {};
    int specStart = 0, specEnd = 63, succHigh = 0, succLow = 0;
};

// The coded data of one scan, bit by bit, as stb_image reads it: 0xFF 0x00 is a data byte 0xFF, any
// other byte after 0xFF (and fill bytes) a marker, where the scan's real bits end.
class Bits {
public:
    Bits(const uint8_t* d, size_t n, size_t pos) : m_d(d), m_n(n), m_pos(pos) {}
    // The next `count` (at most 16) bits, or false when the data ends first.
    bool get(int count, int& out) {
        while (m_bits < count)
            if (!fill()) return false;
        m_bits -= count;
        out = static_cast<int>((m_acc >> m_bits) & ((1u << count) - 1));
        return true;
    }
    // The next 16 bits without taking them, zeros past the end of the data; `real` of them are data.
    uint32_t peek16(int& real) {
        while (m_bits < 16 && fill()) {
        }
        real = std::min(m_bits, 16);
        return static_cast<uint32_t>(m_bits >= 16 ? m_acc >> (m_bits - 16) : m_acc << (16 - m_bits)) & 0xFFFF;
    }
    void skip(int count) { m_bits -= count; }
    // At a restart: the rest of the byte is padding; true when the next marker is a restart marker,
    // and the bits go on after it.
    bool restart() {
        while (!m_ended) fill();
        m_bits = 0;
        if (m_marker < 0xD0 || m_marker > 0xD7) return false;
        m_ended = false;
        m_marker = -1;
        return true;
    }

private:
    bool fill() {
        if (m_ended) return false;
        if (m_pos >= m_n) return end(-1);
        uint32_t b = m_d[m_pos++];
        if (b == 0xFF) {
            size_t p = m_pos;
            while (p < m_n && m_d[p] == 0xFF) ++p;
            if (p < m_n && m_d[p] != 0) {
                m_pos = p + 1;
                return end(m_d[p]);
            }
            m_pos = p < m_n ? p + 1 : p; // a stuffed 0xFF (at the very end stb_image reads 0 for the next byte)
        }
        m_acc = (m_acc << 8) | b;
        m_bits += 8;
        return true;
    }
    bool end(int marker) {
        m_ended = true;
        m_marker = marker;
        return false;
    }
    const uint8_t* m_d;
    size_t m_n, m_pos;
    uint64_t m_acc = 0;
    int m_bits = 0;
    bool m_ended = false;
    int m_marker = -1;
};

constexpr const char* kEndsEarly = "a scan's data ends before its last block";
constexpr const char* kBadCode = "a scan holds a code its Huffman table does not have";

// Walks one scan's coded data through every block; returns what is wrong, or null.
class ScanWalk {
public:
    ScanWalk(Frame& f, const Scan& s, const Huffman (&dc)[4], const Huffman (&ac)[4], const int (&dq0)[4],
             int restartInterval, Bits bits)
        : m_f(f), m_s(s), m_dc(dc), m_ac(ac), m_dq0(dq0), m_restart(restartInterval), m_bits(bits) {
        for (int k = s.specStart; k <= s.specEnd; ++k) m_band |= uint64_t{1} << kDezigzag[k];
    }

    const char* run() {
        reset();
        if (m_s.count == 1) {
            Component& c = m_f.comps[m_s.order[0]];
            const int w = (c.x + 7) >> 3, h = (c.y + 7) >> 3;
            for (int j = 0; j < h; ++j)
                for (int i = 0; i < w; ++i) {
                    if (const char* p = block(c, i + j * c.coeffW)) return p;
                    if (--m_todo <= 0 && !nextInterval()) return nullptr;
                }
            return nullptr;
        }
        for (int j = 0; j < m_f.mcuY; ++j)
            for (int i = 0; i < m_f.mcuX; ++i) {
                for (int k = 0; k < m_s.count; ++k) {
                    Component& c = m_f.comps[m_s.order[k]];
                    for (int y = 0; y < c.v; ++y)
                        for (int x = 0; x < c.h; ++x)
                            if (const char* p = block(c, (i * c.h + x) + (j * c.v + y) * c.coeffW)) return p;
                }
                if (--m_todo <= 0 && !nextInterval()) return nullptr;
            }
        return nullptr;
    }

private:
    void reset() {
        for (auto& c : m_f.comps) c.dcPred = 0;
        m_eobRun = 0;
        m_todo = m_restart ? m_restart : INT_MAX;
    }
    // stb_image goes on after a restart marker and ends the scan (as it stands) at anything else.
    bool nextInterval() {
        if (!m_bits.restart()) return false;
        reset();
        return true;
    }
    const char* block(Component& c, int index) {
        if (!m_f.progressive) return baselineBlock(c);
        if (m_s.count > 1 || m_s.specStart == 0) return dcBlock(c, c.nonzero[index]);
        if (!(c.nonzero[index] & 1)) return "an AC scan comes before the first DC scan of its block";
        return m_s.succHigh == 0 ? acFirstBlock(c, c.nonzero[index]) : acRefineBlock(c, c.nonzero[index]);
    }
    // One symbol; a code that needs bits past the end of the data means the data ends early.
    const char* decode(const Huffman& h, int& symbol) {
        int real = 0;
        const uint32_t next = m_bits.peek16(real);
        const uint32_t lead = next >> (16 - Huffman::kFastBits);
        int len = h.fastLength[lead];
        if (len) {
            symbol = h.fastSymbol[lead];
        } else {
            for (len = Huffman::kFastBits + 1; len <= 16; ++len) {
                const int code = static_cast<int>(next >> (16 - len));
                if (code >= h.first[len] && code <= h.last[len]) break;
            }
            if (len > 16) return real < 16 ? kEndsEarly : kBadCode;
            const int code = static_cast<int>(next >> (16 - len));
            symbol = h.values[h.index[len] + code - h.first[len]];
        }
        if (len > real) return kEndsEarly;
        m_bits.skip(len);
        return nullptr;
    }
    // The value of `count` more bits as a coefficient (JPEG's "receive and extend").
    const char* extend(int count, int& value) {
        if (!m_bits.get(count, value)) return kEndsEarly;
        if (count > 0 && value < (1 << (count - 1))) value -= (1 << count) - 1;
        return nullptr;
    }
    // The next DC value of `c` and its product with `scale` must stay in an int, as stb_image keeps them.
    const char* dc(Component& c, int scale) {
        int t = 0, diff = 0;
        if (const char* p = decode(m_dc[c.hd], t)) return p;
        if (t > 15) return kBadCode;
        if (const char* p = extend(t, diff)) return p;
        c.dcPred += diff;
        const int64_t scaled = c.dcPred * scale;
        if (c.dcPred < INT_MIN || c.dcPred > INT_MAX || scaled < INT_MIN || scaled > INT_MAX)
            return "a DC coefficient is out of range";
        return nullptr;
    }
    const char* baselineBlock(Component& c) {
        if (const char* p = dc(c, m_dq0[c.tq])) return p;
        for (int k = 1; k < 64;) {
            int rs = 0, value = 0;
            if (const char* p = decode(m_ac[c.ha], rs)) return p;
            const int s = rs & 15, r = rs >> 4;
            if (s == 0) {
                if (rs != 0xF0) break;
                k += 16;
            } else {
                k += r + 1;
                if (const char* p = extend(s, value)) return p;
            }
        }
        return nullptr;
    }
    const char* dcBlock(Component& c, uint64_t& nonzero) {
        if (m_s.specEnd != 0) return "a scan mixes DC and AC coefficients";
        if (m_s.succHigh != 0) {
            int bit = 0;
            return m_bits.get(1, bit) ? nullptr : kEndsEarly;
        }
        nonzero = 1;
        return dc(c, 1 << m_s.succLow);
    }
    const char* acFirstBlock(Component& c, uint64_t& nonzero) {
        if (m_eobRun > 0) {
            --m_eobRun;
            return nullptr;
        }
        for (int k = m_s.specStart; k <= m_s.specEnd;) {
            int rs = 0, value = 0;
            if (const char* p = decode(m_ac[c.ha], rs)) return p;
            const int s = rs & 15, r = rs >> 4;
            if (s == 0) {
                if (r < 15) {
                    int extra = 0;
                    if (r && !m_bits.get(r, extra)) return kEndsEarly;
                    m_eobRun = (1 << r) + extra - 1;
                    break;
                }
                k += 16;
            } else {
                k += r;
                const int pos = kDezigzag[k++];
                if (const char* p = extend(s, value)) return p;
                const bool set = static_cast<int16_t>(value * (1 << m_s.succLow)) != 0;
                nonzero = set ? nonzero | (uint64_t{1} << pos) : nonzero & ~(uint64_t{1} << pos);
            }
        }
        return nullptr;
    }
    // A correction bit for each coefficient already set; a coefficient once set stays set.
    const char* correct(uint64_t nonzero, int pos) {
        int bit = 0;
        if (((nonzero >> pos) & 1) && !m_bits.get(1, bit)) return kEndsEarly;
        return nullptr;
    }
    const char* acRefineBlock(Component& c, uint64_t& nonzero) {
        int k = m_s.specStart;
        if (m_eobRun > 0) {
            --m_eobRun;
            if (!(nonzero & m_band)) return nullptr; // nothing set in this band: no corrections
            for (; k <= m_s.specEnd; ++k)
                if (const char* p = correct(nonzero, kDezigzag[k])) return p;
            return nullptr;
        }
        do {
            int rs = 0, sign = 0;
            if (const char* p = decode(m_ac[c.ha], rs)) return p;
            int s = rs & 15, r = rs >> 4;
            if (s == 0 && r < 15) {
                int extra = 0;
                if (r && !m_bits.get(r, extra)) return kEndsEarly;
                m_eobRun = (1 << r) - 1 + extra;
                r = 64; // the rest of this block only takes corrections
            } else if (s != 0) {
                if (s != 1) return kBadCode;
                if (!m_bits.get(1, sign)) return kEndsEarly;
            }
            while (k <= m_s.specEnd) {
                const int pos = kDezigzag[k++];
                if ((nonzero >> pos) & 1) {
                    if (const char* p = correct(nonzero, pos)) return p;
                } else if (r == 0) {
                    if (s != 0) nonzero |= uint64_t{1} << pos;
                    break;
                } else {
                    --r;
                }
            }
        } while (k <= m_s.specEnd);
        return nullptr;
    }

    Frame& m_f;
    const Scan& m_s;
    const Huffman (&m_dc)[4];
    const Huffman (&m_ac)[4];
    const int (&m_dq0)[4];
    int m_restart;
    Bits m_bits;
    int m_eobRun = 0;
    int m_todo = 0;
    uint64_t m_band = 0; // the positions of the scan's coefficients
};

// The segments of one JPEG, in order, with the state stb_image keeps between them.
class Check {
public:
    Check(const uint8_t* d, size_t n, int maxDimension) : m_d(d), m_n(n), m_max(maxDimension) {}
    const char* run();

private:
    const char* segment(uint8_t marker, size_t at, size_t len);
    const char* frame(uint8_t marker, size_t at, size_t len);
    const char* huffman(size_t at, size_t len);
    const char* quantisation(size_t at, size_t len);
    const char* scan(size_t at, size_t len);

    const uint8_t* m_d;
    size_t m_n;
    int m_max;
    Frame m_frame;
    Huffman m_tables[2][4]; // [DC, AC][table id]
    bool m_quantDefined[4] = {};
    int m_quantFirst[4] = {};
    int m_restart = 0;
    bool m_walkScans = true; // false once the frame is over the size cap: the caller refuses it
};

const char* Check::run() {
    // stb_image takes fill bytes (0xFF) before the start marker too.
    size_t i = 0;
    if (m_n < 2 || m_d[i++] != 0xFF) return nullptr;
    while (i < m_n && m_d[i] == 0xFF) ++i;
    if (i >= m_n || m_d[i++] != 0xD8) return nullptr; // not a JPEG: nothing to check here
    while (i < m_n) {
        if (m_d[i] != 0xFF) {
            // Entropy-coded data after a scan header: skip to the next real marker (0xFF00 is a stuffed
            // byte, 0xFFD0..D7 a restart marker inside the scan).
            ++i;
            continue;
        }
        while (i < m_n && m_d[i] == 0xFF) ++i; // fill bytes
        if (i >= m_n) break;
        const uint8_t m = m_d[i++];
        if (m == 0x00 || (m >= 0xD0 && m <= 0xD7) || m == 0x01 || m == 0xD8) continue;
        if (m == 0xD9) break; // end of image
        if (i + 2 > m_n) break;
        const size_t len = (static_cast<size_t>(m_d[i]) << 8) | m_d[i + 1];
        // stb_image reads missing bytes as zeros and would go on; a header cut short is damage.
        if (len < 2 || i + len > m_n) return "a segment runs past the end of the data";
        if (const char* problem = segment(m, i, len)) return problem;
        i += len;
    }
    return nullptr;
}

const char* Check::segment(uint8_t m, size_t at, size_t len) {
    switch (m) {
    case 0xC0:
    case 0xC1:
    case 0xC2: return frame(m, at, len);
    case 0xC4: return huffman(at, len);
    case 0xDB: return quantisation(at, len);
    case 0xDA: return scan(at, len);
    case 0xDD:
        if (len != 4) return "a restart interval segment has the wrong length";
        m_restart = (m_d[at + 2] << 8) | m_d[at + 3];
        return nullptr;
    default: return nullptr;
    }
}

const char* Check::frame(uint8_t marker, size_t at, size_t len) {
    if (m_frame.seen) return "the JPEG has a second frame header";
    const uint8_t* p = m_d + at + 2;
    const size_t count = len >= 8 ? p[5] : 0;
    if (len < 11 || p[0] != 8 || (count != 1 && count != 3 && count != 4) || len != 8 + 3 * count)
        return "the frame header is not one this decoder reads";
    Frame& f = m_frame;
    f.seen = true;
    f.progressive = marker == 0xC2;
    f.y = (p[1] << 8) | p[2];
    f.x = (p[3] << 8) | p[4];
    if (f.x == 0 || f.y == 0) return "the frame header is not one this decoder reads";
    int hMax = 1, vMax = 1;
    for (size_t c = 0; c < count; ++c) {
        Component k;
        k.id = p[6 + 3 * c];
        k.h = p[7 + 3 * c] >> 4;
        k.v = p[7 + 3 * c] & 15;
        k.tq = p[8 + 3 * c];
        if (k.h < 1 || k.h > 4 || k.v < 1 || k.v > 4 || k.tq > 3)
            return "the frame header is not one this decoder reads";
        hMax = std::max(hMax, k.h);
        vMax = std::max(vMax, k.v);
        f.comps.push_back(k);
    }
    if (f.x > m_max || f.y > m_max) {
        m_walkScans = false; // refused on its size once the header is read
        return nullptr;
    }
    f.mcuX = (f.x + 8 * hMax - 1) / (8 * hMax);
    f.mcuY = (f.y + 8 * vMax - 1) / (8 * vMax);
    for (Component& k : f.comps) {
        if (hMax % k.h != 0 || vMax % k.v != 0) return "the frame header is not one this decoder reads";
        k.x = (f.x * k.h + hMax - 1) / hMax;
        k.y = (f.y * k.v + vMax - 1) / vMax;
        k.coeffW = f.mcuX * k.h;
        k.coeffH = f.mcuY * k.v;
        if (f.progressive) k.nonzero.assign(static_cast<size_t>(k.coeffW) * k.coeffH, 0);
    }
    return nullptr;
}

const char* Check::huffman(size_t at, size_t len) {
    size_t p = at + 2, end = at + len;
    while (p < end) {
        if (p + 17 > end) return "a Huffman table segment is cut short";
        size_t symbols = 0;
        for (size_t k = 1; k <= 16; ++k) symbols += m_d[p + k];
        if (symbols > 256) return "a Huffman table claims more than 256 symbols";
        if (p + 17 + symbols > end) return "a Huffman table segment is cut short";
        const int kind = m_d[p] >> 4, id = m_d[p] & 15;
        if (kind > 1 || id > 3) return "a Huffman table has a class or number that cannot be";
        Huffman& h = m_tables[kind][id];
        h = Huffman{};
        int code = 0, index = 0;
        for (int l = 1; l <= 16; ++l) {
            const int n = m_d[p + l];
            h.first[l] = code;
            h.last[l] = code + n - 1; // below first when there are none
            h.index[l] = index;
            code += n;
            index += n;
            if (n > 0 && code - 1 >= (1 << l)) return "a Huffman table's code lengths cannot be";
            code <<= 1;
        }
        std::memcpy(h.values, m_d + p + 17, symbols);
        for (int l = 1; l <= Huffman::kFastBits; ++l)
            for (int c = h.first[l]; c <= h.last[l]; ++c) {
                const int spread = 1 << (Huffman::kFastBits - l);
                for (int j = 0; j < spread; ++j) {
                    h.fastLength[c * spread + j] = static_cast<uint8_t>(l);
                    h.fastSymbol[c * spread + j] = h.values[h.index[l] + c - h.first[l]];
                }
            }
        h.defined = true;
        p += 17 + symbols;
    }
    return nullptr;
}

const char* Check::quantisation(size_t at, size_t len) {
    size_t p = at + 2, end = at + len;
    while (p < end) {
        const int precision = m_d[p] >> 4, id = m_d[p] & 15;
        const size_t size = precision ? 129 : 65;
        if (precision > 1 || id > 3) return "a quantisation table has a precision or number that cannot be";
        if (p + size > end) return "a quantisation table segment is cut short";
        m_quantDefined[id] = true;
        m_quantFirst[id] = precision ? (m_d[p + 1] << 8) | m_d[p + 2] : m_d[p + 1];
        p += size;
    }
    return nullptr;
}

const char* Check::scan(size_t at, size_t len) {
    if (!m_frame.seen) return "a scan comes before the frame header";
    const uint8_t* p = m_d + at + 2;
    if (len < 3) return "a scan header is not one this decoder reads";
    Scan s;
    s.count = p[0];
    if (s.count < 1 || s.count > 4 || s.count > static_cast<int>(m_frame.comps.size()) ||
        len != 6 + 2 * static_cast<size_t>(s.count))
        return "a scan header is not one this decoder reads";
    for (int c = 0; c < s.count; ++c) {
        auto it = std::find_if(m_frame.comps.begin(), m_frame.comps.end(),
                               [&](const Component& k) { return k.id == p[1 + 2 * c]; });
        if (it == m_frame.comps.end()) return "a scan names a component the frame does not have";
        it->hd = p[2 + 2 * c] >> 4;
        it->ha = p[2 + 2 * c] & 15;
        if (it->hd > 3 || it->ha > 3) return "a scan names a Huffman table that cannot exist";
        s.order[c] = static_cast<int>(it - m_frame.comps.begin());
    }
    const uint8_t* tail = p + 1 + 2 * s.count;
    s.specStart = tail[0];
    s.specEnd = tail[1];
    s.succHigh = tail[2] >> 4;
    s.succLow = tail[2] & 15;
    if (m_frame.progressive) {
        if (s.specStart > 63 || s.specEnd > 63 || s.specStart > s.specEnd || s.succHigh > 13 || s.succLow > 13)
            return "a scan header is not one this decoder reads";
    } else {
        if (s.specStart != 0 || s.succHigh != 0 || s.succLow != 0)
            return "a scan header is not one this decoder reads";
        s.specEnd = 63;
    }
    // The tables this scan decodes with must exist (stb_image would read uninitialised ones).
    const bool dc = !m_frame.progressive || (s.specStart == 0 && s.succHigh == 0);
    const bool ac = !m_frame.progressive || s.specStart > 0;
    for (int c = 0; c < s.count; ++c) {
        const Component& k = m_frame.comps[s.order[c]];
        if ((dc && !m_tables[0][k.hd].defined) || (ac && !m_tables[1][k.ha].defined))
            return "a scan uses a Huffman table that was never defined";
        if (!m_quantDefined[k.tq]) return "a component uses a quantisation table that was never defined";
    }
    if (!m_walkScans) return nullptr;
    Bits bits(m_d, m_n, at + len);
    return ScanWalk(m_frame, s, m_tables[0], m_tables[1], m_quantFirst, m_restart, bits).run();
}

} // namespace jpeg

// stb_image grows its buffer to a PNG data chunk's declared length before it looks for the bytes, so a
// few bytes that claim a 2 GiB chunk cost 2 GiB: every chunk must fit in the data we actually have.
// Empty data chunks are legal but make stb_image copy zero bytes from a null buffer, so a PNG that has
// any is passed on without them (in `cleaned`). Returns what is wrong, or null.
const char* pngChunkProblem(const uint8_t* d, size_t n, std::vector<uint8_t>& cleaned) {
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (n < 8 || std::memcmp(d, signature, 8) != 0) return nullptr; // not a PNG: nothing to check here
    std::vector<std::pair<size_t, size_t>> keep; // byte ranges of the chunks to pass on
    bool dropped = false;
    size_t i = 8;
    while (i + 8 <= n) {
        const size_t len = (static_cast<size_t>(d[i]) << 24) | (static_cast<size_t>(d[i + 1]) << 16) |
                           (static_cast<size_t>(d[i + 2]) << 8) | d[i + 3];
        if (len > n - i - 8 || n - i - 8 - len < 4) return "a chunk runs past the end of the data";
        const bool emptyData = len == 0 && std::memcmp(d + i + 4, "IDAT", 4) == 0;
        if (emptyData) dropped = true;
        else keep.emplace_back(i, 12 + len);
        i += 12 + len;
        if (std::memcmp(d + i - 8 - len, "IEND", 4) == 0) break;
    }
    if (dropped) {
        cleaned.assign(d, d + 8);
        for (auto [from, count] : keep) cleaned.insert(cleaned.end(), d + from, d + from + count);
        cleaned.insert(cleaned.end(), d + i, d + n);
    }
    return nullptr;
}
} // namespace

bool decodeImage(const uint8_t* data, size_t size, Texture& into, std::string_view what, int maxDimension) {
    if (!data || size == 0) {
        refuse(what, "there are no bytes");
        return false;
    }
    if (size > static_cast<size_t>(INT_MAX)) {
        refuse(what, "it is larger than " + std::to_string(INT_MAX) + " bytes");
        return false;
    }
    if (const char* problem = jpeg::Check(data, size, maxDimension).run()) {
        refuse(what, std::string("the JPEG is damaged (") + problem + ")");
        return false;
    }
    std::vector<uint8_t> cleaned;
    if (const char* problem = pngChunkProblem(data, size, cleaned)) {
        refuse(what, std::string("the PNG is damaged (") + problem + ")");
        return false;
    }
    if (!cleaned.empty()) {
        data = cleaned.data();
        size = cleaned.size();
    }
    const int len = static_cast<int>(size);
    int w = 0, h = 0, channels = 0;
    // The header alone first, so an image that claims a huge size is refused before any memory goes to it.
    if (!stbi_info_from_memory(data, len, &w, &h, &channels)) {
        const char* reason = stbi_failure_reason();
        refuse(what, std::string("not a PNG or JPEG this decoder reads (") + (reason ? reason : "unknown") + ")");
        return false;
    }
    if (w <= 0 || h <= 0 || w > maxDimension || h > maxDimension) {
        refuse(what, std::to_string(w) + "x" + std::to_string(h) + " is over the limit of " +
                         std::to_string(maxDimension) + " pixels a side");
        return false;
    }
    int dw = 0, dh = 0;
    stbi_uc* pixels = stbi_load_from_memory(data, len, &dw, &dh, &channels, 4);
    if (!pixels) {
        const char* reason = stbi_failure_reason();
        refuse(what, std::string("the image data is damaged (") + (reason ? reason : "unknown") + ")");
        return false;
    }
    if (dw != w || dh != h) {
        stbi_image_free(pixels);
        refuse(what, "its header and its data disagree about its size");
        return false;
    }
    const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
    into.width = w;
    into.height = h;
    into.rgba.assign(pixels, pixels + bytes);
    ++into.version;
    stbi_image_free(pixels);
    return true;
}

void fillMissingImage(Texture& into, int width, int height) {
    width = width < 1 ? 1 : width;
    height = height < 1 ? 1 : height;
    into.width = width;
    into.height = height;
    into.rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            bool magenta = ((x / 2) + (y / 2)) % 2 == 0;
            uint8_t* p = &into.rgba[(static_cast<size_t>(y) * width + x) * 4];
            p[0] = magenta ? 255 : 40;
            p[1] = magenta ? 0 : 40;
            p[2] = magenta ? 255 : 40;
            p[3] = 255;
        }
    ++into.version;
}

Texture* missingImageTexture(Assets& assets) {
    Texture* texture = assets.texture("missing image");
    if (texture->rgba.empty()) fillMissingImage(*texture, 8, 8);
    return texture;
}

} // namespace kb
