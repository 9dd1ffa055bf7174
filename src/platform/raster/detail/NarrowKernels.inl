// Internal to NarrowBlur.cpp: the vector forms of the 16-bit blur passes,
// written once over a register set `Words` (see VectorWords.h) and included
// in that set's namespace and target region. They compute the integers of the
// portable forms in NarrowBlur.cpp: the 16-bit lanes never wrap, since every
// sum, product and result stays below 65536.

struct NarrowFactors {
    using V = Words::V;
    V full, edge;
    V halfDrop; // half of the last bit kept of a result
    __m128i shift;
    __m128i drop; // the fraction bits dropped from a result

    NarrowFactors(const NarrowWeights& w, int bits)
        : full(Words::splat(w.full))
        , edge(Words::splat(w.edge))
        , halfDrop(Words::splat(static_cast<std::uint16_t>((1 << (w.fractionBits - bits)) >> 1)))
        , shift(_mm_cvtsi32_si128(w.shift))
        , drop(_mm_cvtsi32_si128(w.fractionBits - bits)) {}

    template <bool kShifted>
    V weigh(V sum, V edges) const {
        if constexpr (kShifted) {
            sum = Words::shiftLeft(sum, shift);
            edges = Words::shiftLeft(edges, shift);
        }
        return Words::add(Words::mulhi(sum, full), Words::mulhi(edges, edge));
    }

    // NarrowWeights::toBits for fewer bits than the results have.
    V rounded(V weighed) const { return Words::shiftRight(Words::add(weighed, halfDrop), drop); }
};

// The vertical pass from value `first` on; returns where the rest starts.
inline int narrowStep(const NarrowColumnSums::Step& step, std::uint16_t* sums, std::uint16_t* out,
                      std::ptrdiff_t outStride, int first, int values, const NarrowWeights& w,
                      int fractionBits) {
    using V = Words::V;
    const bool lift = fractionBits >= w.fractionBits;
    const __m128i liftBy = _mm_cvtsi32_si128(lift ? fractionBits - w.fractionBits : 0);
    const NarrowFactors f(w, lift ? w.fractionBits : fractionBits);
    int i = first;
    for (; i + Words::kLanes <= values; i += Words::kLanes) {
        V sum = Words::load(sums + i);
        V entering = Words::widen(step.entering + i);
        for (int row = 0; row < step.rows; ++row) {
            const V gone = Words::widen(step.leaving[row] + i);
            const V after = Words::widen(step.after[row] + i);
            if (row > 0 || step.slide) sum = Words::add(sum, Words::sub(entering, gone));
            const V weighed = f.weigh<true>(sum, Words::add(gone, after));
            Words::store(out + row * outStride + i,
                         lift ? Words::shiftLeft(weighed, liftBy) : f.rounded(weighed));
            entering = after;
        }
        Words::store(sums + i, sum);
    }
    return i;
}

// The horizontal pass: a column is kLanes / Words::kLanes registers of 16-bit
// sums. Finished columns wait in registers until a whole square of them can
// be transposed into row stores.
template <int kChannels>
void narrowColumns(const NarrowColumns& p) {
    using V = Words::V;
    constexpr int kLanes = ColumnBlock::lanesFor(kChannels);
    static_assert(kLanes % Words::kLanes == 0, "a column is whole registers");
    constexpr int kRegisters = kLanes / Words::kLanes;
    constexpr int kRows = kLanes / kChannels;
    constexpr int kSquare = kChannels == 4 ? 8 : 16;
    const NarrowFactors f(NarrowColumns::weightsFor(p.window), 0);
    const int r = p.window.active ? p.window.radius : 0;
    const int last = p.width - 1;
    const __m256i orBits = _mm256_set1_epi32(static_cast<int>(p.orBits));
    auto at = [&](int x) { return p.block + static_cast<std::ptrdiff_t>(std::clamp(x, 0, last)) * kLanes; };

    // The sums start as the window of the column before the first, so that
    // every column slides: in 16-bit lanes that wrap, the sums come out exact.
    V sum[kRegisters];
    V after[kRegisters]; // the column just past one window is the one entering the next
    for (int g = 0; g < kRegisters; ++g) {
        sum[g] = Words::zero();
        after[g] = Words::load(at(p.firstColumn + r) + g * Words::kLanes);
    }
    for (int d = -r; d <= r; ++d)
        for (int g = 0; g < kRegisters; ++g)
            sum[g] = Words::add(sum[g], Words::load(at(p.firstColumn - 1 + d) + g * Words::kLanes));

    // A column's rounded levels (16-bit, in lane order), from the columns just
    // before and just past its window.
    auto weigh = [&](const std::uint16_t* before, const std::uint16_t* next, V(&weighed)[kRegisters]) {
        for (int g = 0; g < kRegisters; ++g) {
            const V leaving = Words::load(before + g * Words::kLanes);
            sum[g] = Words::add(sum[g], Words::sub(after[g], leaving));
            after[g] = Words::load(next + g * Words::kLanes);
            weighed[g] = f.rounded(f.weigh<false>(sum[g], Words::add(leaving, after[g])));
        }
    };
    auto levelsAt = [&](int x) {
        V weighed[kRegisters];
        weigh(at(x - r - 1), at(x + r + 1), weighed);
        const __m256i bytes = Words::bytes(weighed);
        return kChannels == 4 ? _mm256_or_si256(bytes, orBits) : bytes;
    };

    std::uint8_t* rows[kRows];
    std::memcpy(rows, p.rows, sizeof rows);
    int x = p.firstColumn;
    for (; x + kSquare <= p.lastColumn; x += kSquare) {
        const std::ptrdiff_t k = x - p.firstColumn;
        // Away from the edges, the columns are read without clamping.
        const bool inside = x - r - 1 >= 0 && x + kSquare + r <= last;
        const std::uint16_t* before = p.block + static_cast<std::ptrdiff_t>(x - r - 1) * kLanes;
        const std::uint16_t* next = p.block + static_cast<std::ptrdiff_t>(x + r + 1) * kLanes;
        auto weighSquareColumn = [&](int c, V(&weighed)[kRegisters]) {
            if (inside)
                weigh(before + c * kLanes, next + c * kLanes, weighed);
            else
                weigh(at(x + c - r - 1), at(x + c + r + 1), weighed);
        };
        if constexpr (kChannels == 4) {
            V square[8][kRegisters];
#pragma GCC unroll 8
            for (int c = 0; c < 8; ++c)
                weighSquareColumn(c, square[c]);
            Words::storePixelSquare(square, rows, k * 4, p.orBits);
        } else {
            __m128i square[16];
#pragma GCC unroll 16
            for (int c = 0; c < 16; ++c) {
                V weighed[kRegisters];
                weighSquareColumn(c, weighed);
                square[c] = _mm256_castsi256_si128(Words::bytes(weighed));
            }
            storeTransposedBytes(square, rows, k);
        }
    }
    // The columns left over from the last square, one at a time.
    alignas(32) std::uint8_t column[32];
    for (; x < p.lastColumn; ++x) {
        _mm256_store_si256(reinterpret_cast<__m256i*>(column), levelsAt(x));
        for (int row = 0; row < kRows; ++row)
            std::memcpy(rows[row] + (x - p.firstColumn) * kChannels, column + row * kChannels, kChannels);
    }
}
