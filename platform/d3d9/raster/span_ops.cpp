#include "platform/d3d9/raster/span_ops.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QM_HAVE_AVX2_PATH 1
#endif

namespace d3d9 {

void FillPixels(std::uint32_t* dst, std::size_t count, std::uint32_t colour) {
  if (colour == 0) {
    std::memset(dst, 0, count * 4);
    return;
  }
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i value = _mm_set1_epi32(static_cast<int>(colour));
  for (; i + 16 <= count; i += 16) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), value);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 4), value);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 8), value);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 12), value);
  }
#endif
  for (; i < count; ++i) dst[i] = colour;
}

void PointSpan(std::uint32_t* dst, std::size_t count, const std::uint32_t* row, std::int64_t s, std::int64_t ds) {
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const std::uint32_t a = row[s >> 32];
    const std::uint32_t b = row[(s + ds) >> 32];
    const std::uint32_t c = row[(s + 2 * ds) >> 32];
    const std::uint32_t d = row[(s + 3 * ds) >> 32];
    s += 4 * ds;
#if defined(__SSE2__)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                     _mm_set_epi32(static_cast<int>(d), static_cast<int>(c), static_cast<int>(b), static_cast<int>(a)));
#else
    dst[i] = a;
    dst[i + 1] = b;
    dst[i + 2] = c;
    dst[i + 3] = d;
#endif
  }
  for (; i < count; ++i, s += ds) dst[i] = row[s >> 32];
}

namespace {

// pmaddwd multiplies signed 16-bit values, and a blended channel reaches 65280: the channels are
// moved down by 2^15 first, and since the two weights add up to 256 the sums come out 2^23 short,
// which goes back on with the rounding half.
constexpr int kMovedBack = (1 << 23) + 0x8000;

#if defined(QM_HAVE_AVX2_PATH)
// Chosen at run time, so one build runs on every x86-64 and uses the wider registers where
// they are there and pay.
std::atomic<WideVectors> wideUse{WideVectors::kWhereFaster};
// While the bilinear loops are being timed: 1 for the 256-bit forms, 0 for the 128-bit ones.
std::atomic<int> linearTimed{-1};

bool CpuHasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

bool HasAvx2() { return CpuHasAvx2() && wideUse.load(std::memory_order_relaxed) != WideVectors::kNone; }

bool WideLinearMeasuredFaster();

bool WideLinear() {
  if (!HasAvx2()) return false;
  const int timed = linearTimed.load(std::memory_order_relaxed);
  if (timed >= 0) return timed == 1;
  if (wideUse.load(std::memory_order_relaxed) == WideVectors::kAll) return true;
  return WideLinearMeasuredFaster();
}
#endif

// The processor's, whether the program allows them or not.
bool CpuHasWideVectors() {
#if defined(QM_HAVE_AVX2_PATH)
  return CpuHasAvx2();
#else
  return false;
#endif
}

bool HasWideVectors() {
#if defined(QM_HAVE_AVX2_PATH)
  return HasAvx2();
#else
  return false;
#endif
}

#if defined(QM_HAVE_AVX2_PATH)

__attribute__((target("avx2"))) std::size_t BlendRowsAvx2(std::uint16_t* out, const std::uint32_t* top,
                                                          const std::uint32_t* bottom, std::size_t count,
                                                          std::uint32_t fy) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i wt = _mm256_set1_epi16(static_cast<short>(256 - fy));
  const __m256i wb = _mm256_set1_epi16(static_cast<short>(fy));
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom + i));
    // In-lane unpacking: lo holds texels 0, 1 | 4, 5 and hi 2, 3 | 6, 7.
    const __m256i lo = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(t, zero), wt),
                                        _mm256_mullo_epi16(_mm256_unpacklo_epi8(b, zero), wb));
    const __m256i hi = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(t, zero), wt),
                                        _mm256_mullo_epi16(_mm256_unpackhi_epi8(b, zero), wb));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * i), _mm256_permute2x128_si256(lo, hi, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * i + 16), _mm256_permute2x128_si256(lo, hi, 0x31));
  }
  return i;
}

// The horizontal half of two pixels, one to a lane, as in WeighPair.
__attribute__((target("avx2"))) inline __m256i WeighPairsAvx2(__m256i v, const std::uint16_t* weights) {
  const __m256i byChannel = _mm256_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15,  //
                                             0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15);
  const __m256i moved = _mm256_xor_si256(_mm256_shuffle_epi8(v, byChannel), _mm256_set1_epi16(-32768));
  const __m256i sum = _mm256_madd_epi16(moved, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights)));
  return _mm256_srli_epi32(_mm256_add_epi32(sum, _mm256_set1_epi32(kMovedBack)), 16);
}

// Pixel j in the low lane, j + 1 in the high one, as 32-bit channels.
__attribute__((target("avx2"))) inline __m256i BlendPairAvx2(const std::uint16_t* blended, std::int64_t first,
                                                              const std::int32_t* column,
                                                              const std::uint16_t* weights, std::size_t j) {
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(blended + 4 * (column[j] - first)));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(blended + 4 * (column[j + 1] - first)));
  const __m256i v = _mm256_inserti128_si256(_mm256_castsi128_si256(a), b, 1);
  return WeighPairsAvx2(v, weights + 8 * j);
}

__attribute__((target("avx2"))) std::size_t BlendColumnTableAvx2(std::uint32_t* dst, std::size_t count,
                                                                 const std::uint16_t* blended, std::int64_t first,
                                                                 const std::int32_t* column,
                                                                 const std::uint16_t* weights) {
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m256i words = _mm256_packs_epi32(BlendPairAvx2(blended, first, column, weights, i),
                                             BlendPairAvx2(blended, first, column, weights, i + 2));  // j, j+2 | j+1, j+3
    const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(words, words), order);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm256_castsi256_si128(bytes));
  }
  return i;
}

__attribute__((target("avx2"))) std::size_t PointSpanGatherAvx2(std::uint32_t* dst, std::size_t count,
                                                                const std::uint32_t* row, const std::int32_t* column) {
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256i index = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(column + i));
    const __m256i texels = _mm256_i32gather_epi32(reinterpret_cast<const int*>(row), index, 4);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), texels);
  }
  return i;
}

// Where 8 neighbouring pixels read from 8 neighbouring texels (any enlargement), one unaligned
// load and a lane permutation replace the gather, which costs several plain loads on some
// processors.
__attribute__((target("avx2"))) std::size_t PointSpanPermuteAvx2(std::uint32_t* dst, std::size_t count,
                                                                 const std::uint32_t* row, std::int32_t rowWidth,
                                                                 const std::int32_t* column) {
  std::size_t i = 0;
  // The columns run one way throughout: the group's lowest is at its start or its end.
  const std::size_t lowest = count > 1 && column[count - 1] < column[0] ? 7 : 0;
  for (; i + 8 <= count; i += 8) {
    const std::int32_t lo = column[i + lowest], hi = column[i + 7 - lowest];
    const __m256i index =
        _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(column + i)), _mm256_set1_epi32(lo));
    if (hi - lo < 8 && lo + 8 <= rowWidth) {
      const __m256i texels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + lo));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_permutevar8x32_epi32(texels, index));
    } else if (hi - lo < 16 && lo + 16 <= rowWidth) {
      // Reductions down to a half: 16 texels, two permutations and a choice between them.
      const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + lo));
      const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + lo + 8));
      const __m256i fromHigh = _mm256_cmpgt_epi32(index, _mm256_set1_epi32(7));
      const __m256i texels = _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(low, index),
                                                _mm256_permutevar8x32_epi32(high, index), fromHigh);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), texels);
    } else {
      for (std::size_t j = i; j < i + 8; ++j) dst[j] = row[column[j]];
    }
  }
  return i;
}

// Two pixels to a register: texels column[j], +1 of both rows in the low lane, those of pixel
// j + 1 in the high one, blended down and across as 32-bit channels.
__attribute__((target("avx2"))) inline __m256i BilinearPairAvx2(const std::uint32_t* top, const std::uint32_t* bottom,
                                                                 __m256i wt, __m256i wb, const std::int32_t* column,
                                                                 const std::uint16_t* weights, std::size_t j) {
  const __m128i t = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(top + column[j])),
                                       _mm_loadl_epi64(reinterpret_cast<const __m128i*>(top + column[j + 1])));
  const __m128i b = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bottom + column[j])),
                                       _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bottom + column[j + 1])));
  const __m256i v = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_cvtepu8_epi16(t), wt),
                                     _mm256_mullo_epi16(_mm256_cvtepu8_epi16(b), wb));
  return WeighPairsAvx2(v, weights + 8 * j);
}

__attribute__((target("avx2"))) std::size_t BilinearSpanTableAvx2(std::uint32_t* dst, std::size_t count,
                                                                  const std::uint32_t* top, const std::uint32_t* bottom,
                                                                  std::uint32_t fy, const std::int32_t* column,
                                                                  const std::uint16_t* weights) {
  const __m256i wt = _mm256_set1_epi16(static_cast<short>(256 - fy));
  const __m256i wb = _mm256_set1_epi16(static_cast<short>(fy));
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m256i words = _mm256_packs_epi32(BilinearPairAvx2(top, bottom, wt, wb, column, weights, i),
                                             BilinearPairAvx2(top, bottom, wt, wb, column, weights, i + 2));
    const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(words, words), order);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm256_castsi256_si128(bytes));
  }
  return i;
}
#endif

std::size_t PointSpanScalar(std::uint32_t* dst, std::size_t count, const std::uint32_t* row,
                            const std::int32_t* column) {
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const std::uint32_t a = row[column[i]], b = row[column[i + 1]], c = row[column[i + 2]], d = row[column[i + 3]];
    dst[i] = a;
    dst[i + 1] = b;
    dst[i + 2] = c;
    dst[i + 3] = d;
  }
  return i;
}

std::size_t RunPointKernel(PointKernel kernel, std::uint32_t* dst, std::size_t count, const std::uint32_t* row,
                           std::int32_t rowWidth, const std::int32_t* column) {
#if defined(QM_HAVE_AVX2_PATH)
  if (kernel == PointKernel::kPermute && CpuHasAvx2()) return PointSpanPermuteAvx2(dst, count, row, rowWidth, column);
  if (kernel == PointKernel::kGather && CpuHasAvx2()) return PointSpanGatherAvx2(dst, count, row, column);
#else
  (void)rowWidth;
#endif
  if (kernel == PointKernel::kScalar) return PointSpanScalar(dst, count, row, column);
  return 0;
}

// The shortest of five times of twenty runs: what a kernel costs when nothing else is in its way.
template <typename Run>
std::chrono::steady_clock::duration FastestOf(Run run) {
  auto best = std::chrono::steady_clock::duration::max();
  for (int round = 0; round < 5; ++round) {
    const auto start = std::chrono::steady_clock::now();
    for (int pass = 0; pass < 20; ++pass) run();
    best = std::min(best, std::chrono::steady_clock::now() - start);
  }
  return best;
}

// Times each kernel on `pixels` pixels that step `step` texels each, and keeps the fastest.
PointKernel MeasureFastestPointKernel(std::size_t pixels, double step) {
  std::vector<std::int32_t> column(pixels);
  for (std::size_t i = 0; i < pixels; ++i) column[i] = static_cast<std::int32_t>(static_cast<double>(i) * step);
  std::vector<std::uint32_t> texels(static_cast<std::size_t>(column.back()) + 1, 0x01020304u), out(pixels);
  PointKernel best = PointKernel::kScalar;
  auto bestTime = std::chrono::steady_clock::duration::max();
  for (PointKernel kernel : {PointKernel::kScalar, PointKernel::kPermute, PointKernel::kGather}) {
    if (kernel != PointKernel::kScalar && !CpuHasWideVectors()) continue;
    const auto fastest = FastestOf([&] {
      RunPointKernel(kernel, out.data(), pixels, texels.data(), static_cast<std::int32_t>(texels.size()),
                     column.data());
    });
    if (fastest < bestTime) {
      bestTime = fastest;
      best = kernel;
    }
  }
  return best;
}

}  // namespace

PointKernel ChosenPointKernel(bool reduction) {
  // The shapes that matter: an enlargement by 7 (256 texels to 1792 pixels) and a reduction by
  // more than 5 (4096 texels to 768 pixels).
  static const PointKernel enlarging = MeasureFastestPointKernel(1792, 1.0 / 7);
  static const PointKernel reducing = MeasureFastestPointKernel(768, 4096.0 / 768);
  return reduction ? reducing : enlarging;
}

void PointSpanTableWith(PointKernel kernel, std::uint32_t* dst, std::size_t count, const std::uint32_t* row,
                        std::int32_t rowWidth, const std::int32_t* column) {
  std::size_t i = RunPointKernel(kernel, dst, count, row, rowWidth, column);
  for (; i < count; ++i) dst[i] = row[column[i]];
}

void PointSpanTable(std::uint32_t* dst, std::size_t count, const std::uint32_t* row, std::int32_t rowWidth,
                    const std::int32_t* column) {
  const bool reduction = count > 1 && std::abs(column[count - 1] - column[0]) > static_cast<std::int64_t>(2 * count);
  PointKernel kernel = ChosenPointKernel(reduction);
  if (kernel != PointKernel::kScalar && !HasWideVectors()) kernel = PointKernel::kScalar;
  PointSpanTableWith(kernel, dst, count, row, rowWidth, column);
}

void UseWideVectors(WideVectors use) {
#if defined(QM_HAVE_AVX2_PATH)
  wideUse = use;
#else
  (void)use;
#endif
}

void BlendRows(std::uint16_t* out, const std::uint32_t* top, const std::uint32_t* bottom, std::size_t count,
               std::uint32_t fy) {
  const std::uint32_t gy = 256 - fy;
  std::size_t i = 0;
#if defined(QM_HAVE_AVX2_PATH)
  if (WideLinear()) i = BlendRowsAvx2(out, top, bottom, count, fy);
#endif
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i wt = _mm_set1_epi16(static_cast<short>(gy));
  const __m128i wb = _mm_set1_epi16(static_cast<short>(fy));
  for (; i + 4 <= count; i += 4) {
    const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + i));
    // Each product and their sum stay below 2^16, so the low halves are the whole values.
    const __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(t, zero), wt),
                                     _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), wb));
    const __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(t, zero), wt),
                                     _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), wb));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i), lo);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i + 8), hi);
  }
#endif
  for (; i < count; ++i)
    for (int c = 0; c < 4; ++c)
      out[4 * i + c] = static_cast<std::uint16_t>(((top[i] >> (8 * c)) & 0xFF) * gy + ((bottom[i] >> (8 * c)) & 0xFF) * fy);
}

namespace {

#if defined(__SSE2__)
// The horizontal half of one pixel: two vertically blended texels (eight 16-bit channels, texel
// k then k + 1) by their weights (256 - fx and fx, four times over), summed and rounded to four
// 32-bit channels.
inline __m128i WeighPair(__m128i v, __m128i w) {
  const __m128i byChannel = _mm_unpacklo_epi16(v, _mm_srli_si128(v, 8));  // k.c0 k1.c0 k.c1 ...
  const __m128i sum = _mm_madd_epi16(_mm_xor_si128(byChannel, _mm_set1_epi16(-32768)), w);
  return _mm_srli_epi32(_mm_add_epi32(sum, _mm_set1_epi32(kMovedBack)), 16);
}

// Pixels from i on, four at a time, each from pixel(j) as four 32-bit channels; returns where
// it stopped.
template <typename Pixel>
std::size_t StoreByFours(std::uint32_t* dst, std::size_t i, std::size_t count, Pixel pixel) {
  for (; i + 4 <= count; i += 4) {
    const __m128i ab = _mm_packs_epi32(pixel(i), pixel(i + 1));
    const __m128i cd = _mm_packs_epi32(pixel(i + 2), pixel(i + 3));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(ab, cd));
  }
  return i;
}

inline __m128i BlendPixel(const std::uint16_t* blended, std::int64_t k, std::int64_t s) {
  const auto fx = static_cast<std::uint32_t>((s >> 24) & 0xFF);
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(blended + 4 * k));
  return WeighPair(v, _mm_set1_epi32(static_cast<int>((256 - fx) | (fx << 16))));
}

inline __m128i Weights(const std::uint16_t* weights) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights));
}
#endif

inline std::uint32_t BlendPixelScalar(const std::uint16_t* blended, std::int64_t k, std::int64_t s) {
  const auto fx = static_cast<std::uint32_t>((s >> 24) & 0xFF);
  std::uint32_t out = 0;
  for (int c = 0; c < 4; ++c)
    out |= ((blended[4 * k + c] * (256 - fx) + blended[4 * k + 4 + c] * fx + 0x8000) >> 16) << (8 * c);
  return out;
}

}  // namespace

void BlendColumns(std::uint32_t* dst, std::size_t count, const std::uint16_t* blended, std::int64_t first,
                  std::int64_t s, std::int64_t ds) {
  std::size_t i = 0;
#if defined(__SSE2__)
  for (; i + 2 <= count; i += 2) {
    const __m128i a = BlendPixel(blended, (s >> 32) - first, s);
    const __m128i b = BlendPixel(blended, ((s + ds) >> 32) - first, s + ds);
    s += 2 * ds;
    const __m128i words = _mm_packs_epi32(a, b);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(words, words));
  }
#endif
  for (; i < count; ++i, s += ds) dst[i] = BlendPixelScalar(blended, (s >> 32) - first, s);
}

void BlendColumnTable(std::uint32_t* dst, std::size_t count, const std::uint16_t* blended, std::int64_t first,
                      const std::int32_t* column, const std::uint16_t* weights) {
  std::size_t i = 0;
#if defined(QM_HAVE_AVX2_PATH)
  if (WideLinear()) i = BlendColumnTableAvx2(dst, count, blended, first, column, weights);
#endif
#if defined(__SSE2__)
  i = StoreByFours(dst, i, count, [&](std::size_t j) {
    return WeighPair(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blended + 4 * (column[j] - first))),
                     Weights(weights + 8 * j));
  });
#endif
  for (; i < count; ++i) {
    const std::uint16_t* v = blended + 4 * (column[i] - first);
    std::uint32_t out = 0;
    for (int c = 0; c < 4; ++c)
      out |= ((v[c] * weights[8 * i + 2 * c] + v[4 + c] * weights[8 * i + 2 * c + 1] + 0x8000u) >> 16) << (8 * c);
    dst[i] = out;
  }
}

void BilinearSpanTable(std::uint32_t* dst, std::size_t count, const std::uint32_t* top, const std::uint32_t* bottom,
                       std::uint32_t fy, const std::int32_t* column, const std::uint16_t* weights) {
  std::size_t i = 0;
#if defined(QM_HAVE_AVX2_PATH)
  if (WideLinear()) i = BilinearSpanTableAvx2(dst, count, top, bottom, fy, column, weights);
#endif
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i wt = _mm_set1_epi16(static_cast<short>(256 - fy));
  const __m128i wb = _mm_set1_epi16(static_cast<short>(fy));
  i = StoreByFours(dst, i, count, [&](std::size_t j) {
    const __m128i t = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(top + column[j])), zero);
    const __m128i b = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bottom + column[j])), zero);
    return WeighPair(_mm_add_epi16(_mm_mullo_epi16(t, wt), _mm_mullo_epi16(b, wb)), Weights(weights + 8 * j));
  });
#endif
  const std::uint32_t gy = 256 - fy;
  for (; i < count; ++i) {
    const std::int32_t c = column[i];
    std::uint32_t out = 0;
    for (int ch = 0; ch < 4; ++ch) {
      const int shift = 8 * ch;
      const std::uint32_t left = ((top[c] >> shift) & 0xFF) * gy + ((bottom[c] >> shift) & 0xFF) * fy;
      const std::uint32_t right = ((top[c + 1] >> shift) & 0xFF) * gy + ((bottom[c + 1] >> shift) & 0xFF) * fy;
      out |= ((left * weights[8 * i + 2 * ch] + right * weights[8 * i + 2 * ch + 1] + 0x8000u) >> 16) << shift;
    }
    dst[i] = out;
  }
}

#if defined(QM_HAVE_AVX2_PATH)
namespace {

// The bilinear loops in both forms, on the shapes that matter: an enlargement by 7 (257 texel
// columns to 1792 pixels), a reduction to three quarters (1025 to 768) and one by more than 5
// (768 pixels straight from two rows).
bool WideLinearMeasuredFaster() {
  static const bool faster = [] {
    std::vector<std::uint32_t> top(4097, 0x01020304u), bottom(4097, 0x05060708u), out(1792);
    std::vector<std::uint16_t> blended(4 * 1025), weights(8 * 1792, 128);
    std::vector<std::int32_t> enlarging(1792), reducing(768), skipping(768);
    for (std::size_t i = 0; i < 1792; ++i) enlarging[i] = static_cast<std::int32_t>(i / 7);
    for (std::size_t i = 0; i < 768; ++i) reducing[i] = static_cast<std::int32_t>(i * 4 / 3);
    for (std::size_t i = 0; i < 768; ++i) skipping[i] = static_cast<std::int32_t>(i * 16 / 3);
    const auto timeAll = [&](int form) {
      linearTimed = form;
      const auto time = FastestOf([&] {
        BlendRows(blended.data(), top.data(), bottom.data(), 257, 64);
        BlendColumnTable(out.data(), 1792, blended.data(), 0, enlarging.data(), weights.data());
        BlendRows(blended.data(), top.data(), bottom.data(), 1025, 64);
        BlendColumnTable(out.data(), 768, blended.data(), 0, reducing.data(), weights.data());
        BilinearSpanTable(out.data(), 768, top.data(), bottom.data(), 64, skipping.data(), weights.data());
      });
      linearTimed = -1;
      return time;
    };
    const auto wide = timeAll(1);
    return wide < timeAll(0);
  }();
  return faster;
}

}  // namespace
#endif

bool DirectBilinearForMildReductions() {
  static const bool direct = [] {
    constexpr std::size_t kPixels = 768, kColumns = 1025;
    std::vector<std::uint32_t> top(kColumns + 1, 0x01020304u), bottom(kColumns + 1, 0x05060708u), out(kPixels);
    std::vector<std::int32_t> column(kPixels);
    std::vector<std::uint16_t> weights(8 * kPixels, 128), blended(4 * kColumns);
    for (std::size_t i = 0; i < kPixels; ++i) column[i] = static_cast<std::int32_t>(i * 4 / 3);
    const auto perPixel = FastestOf([&] {
      BilinearSpanTable(out.data(), kPixels, top.data(), bottom.data(), 64, column.data(), weights.data());
    });
    const auto halves = FastestOf([&] {
      BlendRows(blended.data(), top.data(), bottom.data(), kColumns, 64);
      BlendColumnTable(out.data(), kPixels, blended.data(), 0, column.data(), weights.data());
    });
    return perPixel < halves;
  }();
  return direct;
}

}  // namespace d3d9
