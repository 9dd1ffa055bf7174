#include "platform/codec/FastDeflate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstring>
#include <memory>

namespace platform {
namespace {

// The bit writer stores whole 64-bit words and the matcher compares them:
// both take the first byte as the lowest.
static_assert(std::endian::native == std::endian::little);

constexpr int kMinMatch = 4; // what one hash covers (deflate allows 3)
constexpr int kMaxMatch = 258;
constexpr std::uint32_t kWindow = 32768;
constexpr int kHashBits = 15;
// Input per block: a new Huffman code every so often follows the data's
// changes, while its header (tens of bytes) stays a small part of the block.
constexpr std::int64_t kBlockBytes = std::int64_t{1} << 18;
constexpr std::int64_t kStoredMax = 65535;
constexpr std::int64_t kMaxInput = std::int64_t{1} << 30;

constexpr int kLitLenSymbols = 286;
constexpr int kFixedLitLenSymbols = 288;
constexpr int kDistSymbols = 30;
constexpr int kCodeLengthSymbols = 19;
constexpr int kEndOfBlock = 256;
constexpr int kMaxBits = 15;
constexpr int kMaxCodeLengthBits = 7;

constexpr std::array<std::uint16_t, 29> kLengthBase{3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                    15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                    67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> kLengthExtra{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                    2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint16_t, 30> kDistBase{
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, 30> kDistExtra{0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                  6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr std::array<std::uint8_t, kCodeLengthSymbols> kCodeLengthOrder{16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                                        11, 4,  12, 3, 13, 2, 14, 1, 15};
constexpr std::array<std::uint8_t, kCodeLengthSymbols> kCodeLengthExtra{0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                                        0, 0, 0, 0, 0, 0, 2, 3, 7};

// The slot (symbol less 257) of every match length, and of every distance:
// distances up to 256 directly, longer ones by their 128s (the slots there
// are 128 apart or wider).
struct Slots {
    std::array<std::uint8_t, kMaxMatch + 1> length{};
    std::array<std::uint8_t, 256> nearDistance{};
    std::array<std::uint8_t, 256> farDistance{};

    // Both looked up, one kept: the choice is a select, not a branch that
    // mispredicts on every other match.
    int distance(int d) const {
        const int nearSlot = nearDistance[static_cast<unsigned>(d - 1) & 255];
        const int farSlot = farDistance[static_cast<unsigned>(d - 1) >> 7 & 255];
        return d <= 256 ? nearSlot : farSlot;
    }
};

constexpr Slots makeSlots() {
    Slots slots;
    for (int slot = 0; slot < 29; ++slot)
        for (int l = kLengthBase[slot]; l < kLengthBase[slot] + (1 << kLengthExtra[slot]) && l <= kMaxMatch;
             ++l)
            slots.length[l] = static_cast<std::uint8_t>(slot);
    for (int slot = 0; slot < kDistSymbols; ++slot)
        for (int d = kDistBase[slot]; d < kDistBase[slot] + (1 << kDistExtra[slot]); ++d) {
            if (d <= 256)
                slots.nearDistance[d - 1] = static_cast<std::uint8_t>(slot);
            else
                slots.farDistance[(d - 1) >> 7] = static_cast<std::uint8_t>(slot);
        }
    return slots;
}
constexpr Slots kSlots = makeSlots();

std::uint32_t load32(const unsigned char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

std::uint64_t load64(const unsigned char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// How many of the first `most` bytes at `a` and `b` agree.
[[gnu::always_inline]] inline int commonLength(const unsigned char* a, const unsigned char* b, int most) {
    int length = 0;
    for (; length + 8 <= most; length += 8)
        if (const std::uint64_t differ = load64(a + length) ^ load64(b + length))
            return length + std::countr_zero(differ) / 8;
    while (length < most && a[length] == b[length])
        ++length;
    return length;
}

// Writes bits from the lowest up, a whole word at a time: `out` must have 8
// bytes to spare beyond what is written. Between flushes at most 56 bits may
// be put.
class BitWriter {
public:
    explicit BitWriter(unsigned char* out)
        : _out(out) {}

    void put(std::uint64_t bits, int count) {
        _bits |= bits << _count;
        _count += count;
    }
    void flush() {
        std::memcpy(_out, &_bits, 8);
        const int bytes = _count >> 3;
        _out += bytes;
        _bits >>= bytes * 8;
        _count &= 7;
    }
    // Pads with zero bits to the next byte boundary.
    void align() {
        flush();
        _count = (_count + 7) & ~7;
        flush();
    }
    // Appends bytes; the writer must be on a byte boundary.
    void putBytes(const unsigned char* bytes, std::int64_t size) {
        std::memcpy(_out, bytes, static_cast<std::size_t>(size));
        _out += size;
    }
    int pendingBits() const { return _count; }
    unsigned char* end() const { return _out; }

private:
    unsigned char* _out;
    std::uint64_t _bits = 0;
    int _count = 0;
};

// A prefix code: the bit-reversed code (deflate sends codes from their
// highest bit, the writer from the lowest) and the length of each symbol.
struct PrefixCode {
    std::array<std::uint16_t, kFixedLitLenSymbols> codes{};
    std::array<std::uint8_t, kFixedLitLenSymbols> lengths{};
};

std::uint32_t reverseBits(std::uint32_t value, int count) {
    std::uint32_t reversed = 0;
    for (int i = 0; i < count; ++i, value >>= 1)
        reversed = reversed << 1 | (value & 1);
    return reversed;
}

// The canonical codes of the lengths already in `code`.
void assignCodes(PrefixCode& code, int symbols) {
    std::array<int, kMaxBits + 1> perLength{};
    for (int s = 0; s < symbols; ++s)
        ++perLength[code.lengths[s]];
    perLength[0] = 0;
    std::array<std::uint32_t, kMaxBits + 1> next{};
    std::uint32_t first = 0;
    for (int bits = 1; bits <= kMaxBits; ++bits) {
        first = (first + static_cast<std::uint32_t>(perLength[bits - 1])) << 1;
        next[bits] = first;
    }
    for (int s = 0; s < symbols; ++s)
        if (const int length = code.lengths[s])
            code.codes[s] = static_cast<std::uint16_t>(reverseBits(next[length]++, length));
}

// Moffat and Katajainen's in-place minimum-redundancy code: `a` holds
// `count` (at least 2) frequencies in ascending order and gets the code
// length of each in their place.
void minimumRedundancy(std::uint32_t* a, int count) {
    a[0] += a[1];
    int root = 0, leaf = 2;
    for (int next = 1; next < count - 1; ++next) {
        if (leaf >= count || a[root] < a[leaf]) {
            a[next] = a[root];
            a[root++] = static_cast<std::uint32_t>(next);
        } else {
            a[next] = a[leaf++];
        }
        if (leaf >= count || (root < next && a[root] < a[leaf])) {
            a[next] += a[root];
            a[root++] = static_cast<std::uint32_t>(next);
        } else {
            a[next] += a[leaf++];
        }
    }
    a[count - 2] = 0;
    for (int next = count - 3; next >= 0; --next)
        a[next] = a[a[next]] + 1;
    int available = 1, used = 0, depth = 0, root2 = count - 2, next = count - 1;
    while (available > 0) {
        while (root2 >= 0 && a[root2] == static_cast<std::uint32_t>(depth)) {
            ++used;
            --root2;
        }
        while (available > used) {
            a[next--] = static_cast<std::uint32_t>(depth);
            --available;
        }
        available = 2 * used;
        ++depth;
        used = 0;
    }
}

// Code lengths of at most `maxBits` for `symbols` symbols of the given
// frequencies, then their codes. The code is always complete and has at least
// two symbols: some decoders refuse a code of one.
void buildCode(const std::uint32_t* frequencies, int symbols, int maxBits, PrefixCode& code) {
    struct Leaf {
        std::uint32_t frequency;
        int symbol;
    };
    std::array<Leaf, kFixedLitLenSymbols> leaves{};
    int used = 0;
    for (int s = 0; s < symbols; ++s)
        if (frequencies[s] != 0) leaves[used++] = {frequencies[s], s};
    code.lengths.fill(0);
    if (used < 2) {
        const int only = used == 1 ? leaves[0].symbol : 0;
        code.lengths[only] = 1;
        code.lengths[only == 0 ? 1 : 0] = 1;
        assignCodes(code, symbols);
        return;
    }
    std::sort(leaves.begin(), leaves.begin() + used, [](const Leaf& x, const Leaf& y) {
        return x.frequency != y.frequency ? x.frequency < y.frequency : x.symbol < y.symbol;
    });
    std::array<std::uint32_t, kFixedLitLenSymbols> depths{};
    for (int i = 0; i < used; ++i)
        depths[i] = leaves[i].frequency;
    minimumRedundancy(depths.data(), used);

    // Lengths past the limit are cut to it, which over-fills the code; then
    // codes of the longest length move one level down, lengthening a shorter
    // one, until the code fits exactly again.
    std::array<int, kMaxBits + 1> perLength{};
    for (int i = 0; i < used; ++i)
        ++perLength[std::min<std::uint32_t>(depths[i], static_cast<std::uint32_t>(maxBits))];
    std::uint32_t total = 0;
    for (int bits = 1; bits <= maxBits; ++bits)
        total += static_cast<std::uint32_t>(perLength[bits]) << (maxBits - bits);
    for (; total > (1u << maxBits); --total) {
        --perLength[maxBits];
        for (int bits = maxBits - 1; bits > 0; --bits)
            if (perLength[bits] != 0) {
                --perLength[bits];
                perLength[bits + 1] += 2;
                break;
            }
    }
    // The rarest symbols take the longest codes.
    int next = 0;
    for (int bits = maxBits; bits > 0; --bits)
        for (int n = 0; n < perLength[bits]; ++n)
            code.lengths[leaves[next++].symbol] = static_cast<std::uint8_t>(bits);
    assignCodes(code, symbols);
}

PrefixCode fixedCode(int symbols, bool distances) {
    PrefixCode code;
    for (int s = 0; s < symbols; ++s)
        code.lengths[s] = distances ? 5 : s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    assignCodes(code, symbols);
    return code;
}

// One literal or match of a block, packed: the literal/length symbol (9
// bits), the length's extra bits (5), the distance's slot (5; kNoDistance for
// a literal) and its extra bits (13).
using Symbol = std::uint32_t;
constexpr int kNoDistance = kDistSymbols; // a slot whose code and extra bits are empty

Symbol literalSymbol(unsigned char value) {
    return Symbol{value} | Symbol{kNoDistance} << 14;
}

Symbol matchSymbol(int length, int distance, int distSlot) {
    const int lengthSlot = kSlots.length[length];
    return static_cast<Symbol>(kEndOfBlock + 1 + lengthSlot) |
           static_cast<Symbol>(length - kLengthBase[lengthSlot]) << 9 | static_cast<Symbol>(distSlot) << 14 |
           static_cast<Symbol>(distance - kDistBase[distSlot]) << 19;
}

struct Frequencies {
    std::array<std::uint32_t, kLitLenSymbols> litLen{};
    std::array<std::uint32_t, kDistSymbols + 1> dist{}; // the last counts nothing (kNoDistance)
};

// The bits the symbols of a block take under the given codes, their extra
// bits included.
std::uint64_t payloadBits(const Frequencies& f, const PrefixCode& litLen, const PrefixCode& dist) {
    std::uint64_t bits = 0;
    for (int s = 0; s < kLitLenSymbols; ++s) {
        const int extra = s > kEndOfBlock ? kLengthExtra[s - kEndOfBlock - 1] : 0;
        bits += std::uint64_t{f.litLen[s]} * static_cast<std::uint64_t>(litLen.lengths[s] + extra);
    }
    for (int s = 0; s < kDistSymbols; ++s)
        bits += std::uint64_t{f.dist[s]} * static_cast<std::uint64_t>(dist.lengths[s] + kDistExtra[s]);
    return bits;
}

// A dynamic block's header: the two codes' lengths, run-length coded, and
// the code of that coding.
class DynamicHeader {
public:
    DynamicHeader(const PrefixCode& litLen, const PrefixCode& dist) {
        _litLenCount = kLitLenSymbols;
        while (_litLenCount > 257 && litLen.lengths[_litLenCount - 1] == 0)
            --_litLenCount;
        _distCount = kDistSymbols;
        while (_distCount > 1 && dist.lengths[_distCount - 1] == 0)
            --_distCount;
        std::array<std::uint8_t, kLitLenSymbols + kDistSymbols> lengths{};
        std::copy_n(litLen.lengths.begin(), _litLenCount, lengths.begin());
        std::copy_n(dist.lengths.begin(), _distCount, lengths.begin() + _litLenCount);
        encodeRuns(lengths.data(), _litLenCount + _distCount);

        std::array<std::uint32_t, kCodeLengthSymbols> frequencies{};
        for (int i = 0; i < _itemCount; ++i)
            ++frequencies[_items[i]];
        buildCode(frequencies.data(), kCodeLengthSymbols, kMaxCodeLengthBits, _code);
        _orderCount = kCodeLengthSymbols;
        while (_orderCount > 4 && _code.lengths[kCodeLengthOrder[_orderCount - 1]] == 0)
            --_orderCount;
        _bits = 3 + 5 + 5 + 4 + 3 * static_cast<std::uint64_t>(_orderCount);
        for (int i = 0; i < _itemCount; ++i)
            _bits += static_cast<std::uint64_t>(_code.lengths[_items[i]] + kCodeLengthExtra[_items[i]]);
    }

    // The header's bits, the block type's three included.
    std::uint64_t bits() const { return _bits; }

    void write(BitWriter& out, bool final) const {
        out.put(final ? 1 : 0, 1);
        out.put(2, 2);
        out.put(static_cast<std::uint64_t>(_litLenCount - 257), 5);
        out.put(static_cast<std::uint64_t>(_distCount - 1), 5);
        out.put(static_cast<std::uint64_t>(_orderCount - 4), 4);
        out.flush();
        for (int i = 0; i < _orderCount; ++i) {
            out.put(_code.lengths[kCodeLengthOrder[i]], 3);
            out.flush();
        }
        for (int i = 0; i < _itemCount; ++i) {
            const int symbol = _items[i];
            out.put(_code.codes[symbol], _code.lengths[symbol]);
            out.put(_extras[i], kCodeLengthExtra[symbol]);
            out.flush();
        }
    }

private:
    void add(int symbol, int extra) {
        _items[_itemCount] = static_cast<std::uint8_t>(symbol);
        _extras[_itemCount++] = static_cast<std::uint8_t>(extra);
    }

    // Symbol 16 repeats the length before 3 to 6 times, 17 and 18 give 3 to
    // 10 and 11 to 138 zeros.
    void encodeRuns(const std::uint8_t* lengths, int count) {
        for (int i = 0; i < count;) {
            const int length = lengths[i];
            int run = 1;
            while (i + run < count && lengths[i + run] == length)
                ++run;
            i += run;
            if (length == 0) {
                for (; run >= 11; run -= std::min(run, 138))
                    add(18, std::min(run, 138) - 11);
                if (run >= 3) {
                    add(17, run - 3);
                    run = 0;
                }
            } else {
                add(length, 0);
                for (--run; run >= 3; run -= std::min(run, 6))
                    add(16, std::min(run, 6) - 3);
            }
            for (; run > 0; --run)
                add(length, 0);
        }
    }

    int _litLenCount = 0, _distCount = 0, _orderCount = 0;
    std::array<std::uint8_t, kLitLenSymbols + kDistSymbols> _items{}, _extras{};
    int _itemCount = 0;
    PrefixCode _code;
    std::uint64_t _bits = 0;
};

// Each symbol goes out in one put: its code and extra bits, then its
// distance's (none for a literal), at most 48 bits. Every symbol is written
// the same way, without a branch on its kind.
void writeSymbols(BitWriter& out, std::span<const Symbol> symbols, const PrefixCode& litLen,
                  const PrefixCode& dist) {
    struct Entry {
        std::uint16_t code;
        std::uint8_t codeBits;
        std::uint8_t extraBits;
    };
    std::array<Entry, kLitLenSymbols> litLenEntries{};
    for (int s = 0; s < kLitLenSymbols; ++s)
        litLenEntries[s] = {
            litLen.codes[s], litLen.lengths[s],
            static_cast<std::uint8_t>(s > kEndOfBlock ? kLengthExtra[s - kEndOfBlock - 1] : 0)};
    std::array<Entry, kDistSymbols + 1> distEntries{};
    for (int s = 0; s < kDistSymbols; ++s)
        distEntries[s] = {dist.codes[s], dist.lengths[s], kDistExtra[s]};
    for (const Symbol symbol : symbols) {
        const Entry& l = litLenEntries[symbol & 0x1FF];
        const Entry& d = distEntries[symbol >> 14 & 0x1F];
        std::uint64_t bits = l.code | std::uint64_t{symbol >> 9 & 0x1F} << l.codeBits;
        int count = l.codeBits + l.extraBits;
        bits |= (d.code | std::uint64_t{symbol >> 19} << d.codeBits) << count;
        count += d.codeBits + d.extraBits;
        out.put(bits, count);
        out.flush();
    }
    out.put(litLen.codes[kEndOfBlock], litLen.lengths[kEndOfBlock]);
    out.flush();
}

// The bits of `size` bytes as stored blocks, starting `pending` bits into a byte.
std::uint64_t storedBits(int pending, std::int64_t size) {
    const auto chunks =
        static_cast<std::uint64_t>(std::max<std::int64_t>(1, (size + kStoredMax - 1) / kStoredMax));
    const auto firstHeader = static_cast<std::uint64_t>(3 + (8 - (pending + 3) % 8) % 8);
    return firstHeader + (chunks - 1) * 8 + chunks * 32 + 8 * static_cast<std::uint64_t>(size);
}

void writeStored(BitWriter& out, const unsigned char* data, std::int64_t size, bool final) {
    do {
        const std::int64_t chunk = std::min(size, kStoredMax);
        size -= chunk;
        out.put(final && size == 0 ? 1 : 0, 1);
        out.put(0, 2);
        out.align();
        out.put(static_cast<std::uint64_t>(chunk) | (~static_cast<std::uint64_t>(chunk) & 0xFFFF) << 16, 32);
        out.flush();
        out.putBytes(data, chunk);
        data += chunk;
    } while (size > 0);
}

// One block of `size` input bytes made of `symbols`, in its smallest form.
void writeBlock(BitWriter& out, const unsigned char* data, std::int64_t size, std::span<const Symbol> symbols,
                const Frequencies& frequencies, bool final) {
    static const PrefixCode kFixedLitLen = fixedCode(kFixedLitLenSymbols, false);
    static const PrefixCode kFixedDist = fixedCode(kDistSymbols, true);
    PrefixCode litLen, dist;
    buildCode(frequencies.litLen.data(), kLitLenSymbols, kMaxBits, litLen);
    buildCode(frequencies.dist.data(), kDistSymbols, kMaxBits, dist);
    const DynamicHeader header(litLen, dist);
    const std::uint64_t dynamic = header.bits() + payloadBits(frequencies, litLen, dist);
    const std::uint64_t fixed = 3 + payloadBits(frequencies, kFixedLitLen, kFixedDist);
    const std::uint64_t stored = storedBits(out.pendingBits(), size);
    if (stored < std::min(dynamic, fixed)) {
        writeStored(out, data, size, final);
    } else if (fixed < dynamic) {
        out.put(final ? 1 : 0, 1);
        out.put(1, 2);
        writeSymbols(out, symbols, kFixedLitLen, kFixedDist);
    } else {
        header.write(out, final);
        writeSymbols(out, symbols, litLen, dist);
    }
}

std::uint32_t hashOf(std::uint32_t fourBytes) {
    return (fourBytes * 0x1E35A7BDu) >> (32 - kHashBits);
}

// Finds the matches of one piece, a block at a time: at each position the
// longer of the matches at the last two positions whose four bytes hashed
// alike, else a literal.
class Matcher {
public:
    Matcher(std::span<const unsigned char> raw, FastDeflate::Parse parse)
        : _lazy(parse == FastDeflate::Parse::Lazy)
        , _data(raw.data())
        , _end(raw.data() + raw.size())
        , _matchLimit(raw.size() > kMeasured ? _end - kMeasured : raw.data())
        , _position(raw.data())
        , _recent(std::size_t{1} << kHashBits, 0) {}

    bool done() const { return _position == _end; }
    const unsigned char* position() const { return _position; }

    // Writes the next block's symbols to `symbols` (room for one per byte of
    // a block) and counts them (its end of block included); returns how many
    // there are.
    std::size_t nextBlock(Symbol* symbols, Frequencies& frequencies) {
        return _lazy ? scanBlock<true>(symbols, frequencies) : scanBlock<false>(symbols, frequencies);
    }

private:
    template <bool Lazy>
    std::size_t scanBlock(Symbol* symbols, Frequencies& frequencies) {
        const unsigned char* const start = _position;
        const unsigned char* const blockEnd = start + std::min<std::ptrdiff_t>(_end - start, kBlockBytes);
        const unsigned char* const scanEnd = std::min(blockEnd, _matchLimit);
        const unsigned char* p = start;
        Symbol* next = symbols;
        while (p < scanEnd) {
            // The next position's bucket is fetched while this one is matched.
            __builtin_prefetch(&_recent[hashOf(load32(p + 1))], 1);
            Found found = longestAt(p);
            if (found.length == 0) {
                ++frequencies.litLen[*p];
                *next++ = literalSymbol(*p++);
                continue;
            }
            // One step of lazy matching: a short match gives way to a longer
            // one a byte on. Only matches pay for it, so data without many
            // (noisy photos) loses next to no time.
            const unsigned char* inserted = p + 1;
            if (Lazy && found.length < kLazyLength && p + 1 < scanEnd) {
                const Found later = longestAt(p + 1);
                ++inserted;
                if (later.length > found.length) {
                    ++frequencies.litLen[*p];
                    *next++ = literalSymbol(*p++);
                    found = later;
                }
            }
            const int distSlot = kSlots.distance(static_cast<int>(found.distance));
            *next = matchSymbol(found.length, static_cast<int>(found.distance), distSlot);
            ++frequencies.litLen[*next++ & 0x1FF];
            ++frequencies.dist[distSlot];
            insertWithin(inserted, p, found.length);
            p += found.length;
        }
        // Too near the end for a match: the rest are literals.
        for (; p < blockEnd; ++p) {
            ++frequencies.litLen[*p];
            *next++ = literalSymbol(*p);
        }
        ++frequencies.litLen[kEndOfBlock];
        _position = p;
        return static_cast<std::size_t>(next - symbols);
    }

    // A match this long is taken without looking at the other candidate.
    static constexpr int kNiceLength = 32;
    // What one compare measures of a candidate.
    static constexpr int kMeasured = 8;
    // A match this long is taken without looking a byte further.
    static constexpr int kLazyLength = 32;
    // Past this length a match's inner positions are not worth their time in
    // the table: only its last few go in.
    static constexpr int kInsertAll = 16;

    struct Found {
        int length; // 0: none
        std::uint32_t distance;
    };

    // The longer of the matches at `p` with the last two positions whose four
    // bytes hashed alike; `p` goes into the table in their place.
    //
    // Most matches are short: both candidates are measured to eight bytes by
    // one compare each, and the longer kept, without a branch (at most
    // positions the outcome is a coin toss that would mispredict). Only a
    // match of all eight is followed further.
    [[gnu::always_inline]] Found longestAt(const unsigned char* p) {
        const std::uint32_t here = load32(p);
        std::uint64_t& bucket = _recent[hashOf(here)];
        const std::uint64_t entries = bucket;
        const auto at = static_cast<std::uint32_t>(p - _data);
        bucket = entries << 32 | at;
        const std::uint64_t ahead = load64(p);
        // An entry never set names position 0, a candidate like any other; at
        // position 0 itself its distance, 0, wraps past the window.
        const std::uint32_t newer = at - static_cast<std::uint32_t>(entries);
        const std::uint32_t older = at - static_cast<std::uint32_t>(entries >> 32);
        const int newerLength = newer - 1 < kWindow ? std::countr_zero(load64(p - newer) ^ ahead) >> 3 : 0;
        const int olderLength = older - 1 < kWindow ? std::countr_zero(load64(p - older) ^ ahead) >> 3 : 0;
        Found found = olderLength > newerLength ? Found{olderLength, older} : Found{newerLength, newer};
        found.length = found.length >= kMinMatch ? found.length : 0;
        if (found.length == kMeasured) {
            const int most = static_cast<int>(std::min<std::ptrdiff_t>(kMaxMatch, _end - p)) - kMeasured;
            const auto extend = [&](std::uint32_t distance) {
                return kMeasured + commonLength(p - distance + kMeasured, p + kMeasured, most);
            };
            found.length = extend(found.distance);
            if (found.distance != older && olderLength == kMeasured && found.length < kNiceLength) {
                const int length = extend(older);
                if (length > found.length) found = {length, older};
            }
        }
        return found;
    }

    // Puts the positions from `from` to the end of a match of `length` at `p`
    // into the table (those before `from` are in).
    void insertWithin(const unsigned char* from, const unsigned char* p, int length) {
        const unsigned char* const end = std::min(p + length, _matchLimit);
        // Every match but one near the end has three positions to put in: no
        // loop (whose count would mispredict) for them.
        const unsigned char* q = from;
        if (q + 3 <= end) {
            insert(q);
            insert(q + 1);
            insert(q + 2);
            q += 3;
        }
        if (length > kInsertAll) q = std::max(q, end - 4);
        for (; q < end; ++q)
            insert(q);
    }

    void insert(const unsigned char* q) {
        std::uint64_t& bucket = _recent[hashOf(load32(q))];
        bucket = bucket << 32 | static_cast<std::uint32_t>(q - _data);
    }

    const bool _lazy;
    const unsigned char* const _data;
    const unsigned char* const _end;
    const unsigned char* const _matchLimit; // the first position too near the end for a match
    const unsigned char* _position;
    // Per hash, the last two positions with it (32 bits each, the newer low).
    std::vector<std::uint64_t> _recent;
};

} // namespace

std::vector<unsigned char> FastDeflate::deflate(std::span<const unsigned char> raw, bool last, Parse parse) {
    assert(static_cast<std::int64_t>(raw.size()) <= kMaxInput);
    // Written into uninitialised room for the worst case, then copied out at
    // its size: zeroing room that most streams leave unused would cost more.
    const auto out = std::make_unique_for_overwrite<unsigned char[]>(bound(raw.size()) + 8);
    BitWriter writer(out.get());
    Matcher matcher(raw, parse);
    const auto symbols = std::make_unique_for_overwrite<Symbol[]>(
        static_cast<std::size_t>(std::min<std::int64_t>(kBlockBytes, static_cast<std::int64_t>(raw.size()))));
    // An empty piece in the middle of a stream needs no block, only the flush;
    // an empty last one needs its final block.
    bool first = true;
    while (!matcher.done() || (last && first)) {
        Frequencies frequencies;
        const unsigned char* const start = matcher.position();
        const std::size_t count = matcher.nextBlock(symbols.get(), frequencies);
        writeBlock(writer, start, matcher.position() - start, {symbols.get(), count}, frequencies,
                   last && matcher.done());
        first = false;
    }
    if (!last) {
        // An empty stored block that is not the last: the next piece starts on a byte boundary.
        writer.put(0, 3);
        writer.align();
        writer.put(0xFFFF0000u, 32);
        writer.flush();
    }
    writer.align();
    return {out.get(), writer.end()};
}

std::uint64_t FastDeflate::bound(std::uint64_t size) {
    // No block is bigger than its bytes stored: five bytes per 64 KiB chunk
    // of each block (the partial byte before it, length and its complement),
    // and five for the closing flush.
    const std::uint64_t chunks = size / kStoredMax + size / kBlockBytes + 2;
    return size + 5 * chunks + 5;
}

} // namespace platform
