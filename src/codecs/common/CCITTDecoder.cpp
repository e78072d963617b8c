/*
 * Decodes fax-coded bitonal rows into packed rows in which a set bit is black. init fixes the
 * mode, the width and the run arrays, start attaches the input, and each decodeRow goes on where
 * the last one stopped, so they are called in that order; decodeBlock does the last two for a
 * block in memory. A row is first gathered as run lengths in state_, then painted, and in modes 2
 * and 3 kept as the reference for the next row. Failures are reported through Oxel::raiseRoot.
 */
#include "codecs/common/CCITTDecoder.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <new>

#include "codecs/common/CCITTCodes.h"
#include "oxel/Exceptions.h"

namespace {

// Entry kinds of the lookup tables.
enum Kind : std::uint8_t {
  kInvalid,
  kTerminating,
  kMakeUp,
  kEndOfLine,
  kPass,
  kHorizontal,
  kVertical,
  kExtension,
  kModeEndOfLine,
};

struct Entry {
  std::uint8_t kind = kInvalid;
  std::uint8_t length = 0;
  std::int16_t value = 0;  // run length, or a1 - b1 for vertical codes
};

constexpr int kWhiteBits = 12;
constexpr int kBlackBits = 13;
constexpr int kModeBits = 7;
// An end-of-line code is recognised and consumed as its eleven zero bits;
// its final one bit is left for the synchronisation to drop.
constexpr int kEolZeros = 11;

std::uint32_t reverseBits(std::uint32_t bits, int length) {
  std::uint32_t out = 0;
  for (int i = 0; i < length; ++i) out |= ((bits >> i) & 1u) << (length - 1 - i);
  return out;
}

// Places a code (first bit most significant) into a table indexed by the
// next lookup bits of a least-significant-bit-first reserve.
template <std::size_t N>
void place(std::array<Entry, N>& table, CCITTCodes::Code code, Entry entry) {
  // The reserve holds the first bit lowest, so the code is mirrored: pass, 0001, becomes 8.
  const std::uint32_t low = reverseBits(code.bits, code.length);
  entry.length = code.length;
  // The bits above the code belong to whatever follows, so every value of them must find the same
  // entry. In the 128-entry mode table pass fills 8, 24, 40 and so on up to 120.
  for (std::uint32_t index = low; index < N; index += 1u << code.length) table[index] = entry;
}

struct Tables {
  std::array<Entry, 1u << kWhiteBits> white;
  std::array<Entry, 1u << kBlackBits> black;
  std::array<Entry, 1u << kModeBits> mode;
  std::array<std::uint8_t, 256> reversed;
  std::array<std::uint8_t, 256> identity;

  Tables() {
    using namespace CCITTCodes;
    auto oneDimensional = [](auto& table, const Code* terminating,
                             const Code* makeUp) {
      for (int run = 0; run < 64; ++run)
        place(table, terminating[run], Entry{kTerminating, 0, static_cast<std::int16_t>(run)});
      for (int i = 0; i < 27; ++i)
        place(table, makeUp[i], Entry{kMakeUp, 0, static_cast<std::int16_t>((i + 1) * 64)});
      for (int i = 0; i < 13; ++i)
        place(table, extendedMakeUp[i],
              Entry{kMakeUp, 0, static_cast<std::int16_t>(1792 + i * 64)});
      // Eleven zeros fill the entries whose low eleven bits are 0, whatever bit comes next, so
      // fill zeros before the final one bit are recognised too.
      place(table, Code{0, kEolZeros}, Entry{kEndOfLine, 0, 0});
    };
    oneDimensional(white, whiteTerminating, whiteMakeUp);
    oneDimensional(black, blackTerminating, blackMakeUp);
    place(mode, pass, Entry{kPass, 0, 0});
    place(mode, horizontal, Entry{kHorizontal, 0, 0});
    for (int d = -3; d <= 3; ++d)
      place(mode, vertical[d + 3], Entry{kVertical, 0, static_cast<std::int16_t>(d)});
    place(mode, extensionPrefix, Entry{kExtension, 0, 0});
    // The mode table sees only seven bits; decodeTwoDimensional checks that eleven zeros are
    // really there before it takes this as an end of line.
    place(mode, Code{0, 7}, Entry{kModeEndOfLine, 0, 0});
    for (std::uint32_t b = 0; b < 256; ++b) {
      reversed[b] = static_cast<std::uint8_t>(reverseBits(b, 8));
      identity[b] = static_cast<std::uint8_t>(b);
    }
  }
};

// Built on the first call and shared by all decoders from then on; the language makes the
// initialisation of a local static safe between threads.
const Tables& tables() {
  static const Tables instance;
  return instance;
}

// Sets the pixels [from, to) of a packed row (first pixel in the MSB).
void setPixels(std::uint8_t* row, std::uint32_t from, std::uint32_t to) {
  if (from >= to) return;
  std::uint32_t first = from >> 3;
  const std::uint32_t last = (to - 1) >> 3;
  // head keeps the bits from the first pixel to the right, tail those up to the last pixel. For
  // [3, 10) head is 0x1F in byte 0 and tail 0xC0 in byte 1; for [2, 5), within one byte, 0x3F and
  // 0xF8 combine to 0x38.
  const std::uint8_t head = static_cast<std::uint8_t>(0xFFu >> (from & 7));
  const std::uint8_t tail = static_cast<std::uint8_t>(0xFFu << (7 - ((to - 1) & 7)));
  if (first == last) {
    row[first] |= static_cast<std::uint8_t>(head & tail);
    return;
  }
  row[first++] |= head;
  if (last > first) std::memset(row + first, 0xFF, last - first);
  row[last] |= tail;
}

// Writes runs (white, black, white, ...) into a packed row, cut at the width.
void fillRow(std::uint8_t* row, std::uint32_t rowBytes, std::uint32_t width,
             const std::uint32_t* runs, std::size_t count) {
  // The cleared row is already white, so only the odd runs, the black ones, need painting.
  std::memset(row, 0, rowBytes);
  std::uint64_t x = 0;
  for (std::size_t i = 0; i < count && x < width; ++i) {
    const std::uint64_t end = std::min<std::uint64_t>(x + runs[i], width);
    if (i & 1) setPixels(row, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(end));
    x = end;
  }
}

}  // namespace

CCITTDecoder::~CCITTDecoder() = default;

// The caller owns the new decoder, which needs init and start before it can decode.
CCITTDecoder* createCCITTDecoder() { return new Decoder(); }

// ---------------------------------------------------------------------------

DecodeBlockStream::DecodeBlockStream(const std::uint8_t* block, int length)
    : block_(block), length_(block != nullptr && length > 0 ? length : 0) {}

DecodeBlockStream::~DecodeBlockStream() = default;

// Delivers fewer bytes than asked at the end of the block, and none when the stream is not open,
// the count is negative or the destination is null.
void DecodeBlockStream::read(int bytes, void* destination, int* delivered) {
  int count = 0;
  if (mode_ == Oxel::DataStreamModeRead && bytes >= 0 && destination != nullptr) {
    count = std::min(bytes, length_ - position_);
    if (count > 0) std::memcpy(destination, block_ + position_, static_cast<std::size_t>(count));
    position_ += count;
  }
  if (delivered != nullptr) *delivered = count;
}

bool DecodeBlockStream::write(int, const void*) { return false; }

// Refuses a second open until close; a new open starts again at the first byte.
bool DecodeBlockStream::open(int mode) {
  if (mode != Oxel::DataStreamModeRead || mode_ != 0) return false;
  mode_ = mode;
  position_ = 0;
  return true;
}

bool DecodeBlockStream::rewind() {
  if (mode_ == 0) return false;
  position_ = 0;
  return true;
}

void DecodeBlockStream::close() { mode_ = 0; }

// ---------------------------------------------------------------------------

struct Decoder::State {
  int options = 0;
  std::uint32_t rowBytes = 0;
  std::uint32_t width = 0;
  const std::uint8_t* translate = nullptr;
  std::uint32_t reserve = 0;  // next bit in bit 0; bits above `held` are 0
  int held = 0;               // real bits in the reserve
  std::uint64_t bytesRead = 0;
  // Set when a row's decoding has already consumed the eleven zeros of an end-of-line code, so
  // that synchronise does not search for another.
  bool endOfLineSeen = false;
  void (*rowFill)(std::uint8_t*, std::uint32_t, std::uint32_t, const std::uint32_t*,
                  std::size_t) = fillRow;

  std::unique_ptr<std::uint32_t[]> runArray;
  // Current runs of the row being decoded and, in the two-dimensional modes,
  // the reference row kept as its changing-element positions followed by two
  // elements at the width.
  std::uint32_t* current = nullptr;
  std::uint32_t* reference = nullptr;
  std::size_t capacity = 0;  // runs a row may hold
  std::size_t currentCount = 0;
  std::size_t referenceCount = 0;

  std::uint64_t a0 = 0;  // position in the row, for the messages
};

Decoder::Decoder() = default;
Decoder::~Decoder() = default;

void Decoder::init(int mode, int bitOrder, int options, int width) {
  if (width < 1) Oxel::raiseRoot("CCITT decoder: width must be at least 1");
  if (mode < 0 || mode > 3) Oxel::raiseRoot("CCITT decoder: mode must be 0 to 3");
  // The old state goes before the new one is built: if the run arrays cannot be had, the decoder
  // is left uninitialised and decodeRow raises an error. A bad width or mode is refused earlier
  // and leaves the previous setup intact.
  state_.reset();
  mode_ = mode;
  bitOrder_ = bitOrder;
  options_ = options;
  width_ = width;
  twoDimensional_ = mode >= 2;
  source_ = nullptr;

  auto state = std::make_unique<State>();
  state->options = options;
  state->width = static_cast<std::uint32_t>(width);
  state->rowBytes = static_cast<std::uint32_t>((static_cast<std::uint64_t>(width) + 7) / 8);
  std::uint64_t words = 0;
  if (twoDimensional_) {
    // Two regions of n + 1 words, n = 2 x the width rounded up to 32: room
    // for every row of width + 1 runs and the reference's closing elements.
    const std::uint64_t n = 2 * ((static_cast<std::uint64_t>(width) + 31) / 32 * 32);
    words = 2 * (n + 1);
    state->capacity = static_cast<std::size_t>(n - 1);
  } else {
    // Room for 2 x width + 1 runs; the one-dimensional modes keep no reference row.
    words = 2 * static_cast<std::uint64_t>(width) + 3;
    state->capacity = static_cast<std::size_t>(words - 2);
  }
  try {
    state->runArray.reset(new std::uint32_t[static_cast<std::size_t>(words)]);
  } catch (const std::bad_alloc&) {
    Oxel::raiseRoot("CCITT decoder: not enough memory for the run arrays");
  }
  state->current = state->runArray.get();
  state->reference = twoDimensional_ ? state->runArray.get() + words / 2 : nullptr;
  state_ = std::move(state);
}

void Decoder::start(Oxel::DataStreamInterface* source) {
  if (!state_) return;
  State& s = *state_;
  s.reserve = 0;
  s.held = 0;
  s.bytesRead = 0;
  s.endOfLineSeen = false;
  // Both tables yield bytes whose lowest bit is the first in coding order. Input with its first
  // bit in the most significant place is mirrored, so 0x10 becomes 0x08.
  s.translate = bitOrder_ != 0 ? tables().reversed.data() : tables().identity.data();
  if (twoDimensional_) {
    // One white run of the whole width, then a zero run.
    s.reference[0] = s.width;
    s.reference[1] = s.width;
    s.reference[2] = s.width;
    s.reference[3] = s.width;
    // The count leaves two elements beyond it, as keepAsReference does, since the decoder reads up
    // to reference[referenceCount + 1].
    s.referenceCount = 2;
  }
  source_ = source;
}

bool Decoder::decodeRow(std::uint8_t* buffer, int length) {
  if (length <= 0) return true;
  if (!state_) Oxel::raiseRoot("CCITT decoder: not initialised");
  // Only whole rows are decoded; a remainder of length smaller than a row is left untouched.
  const int rows = length / static_cast<int>(state_->rowBytes);
  for (int r = 0; r < rows; ++r) decodeOneRow(buffer + static_cast<std::size_t>(r) * state_->rowBytes);
  return true;
}

bool Decoder::decodeBlock(const std::uint8_t* block, int blockLength, std::uint8_t* rowBuffer,
                          int rowLength) {
  DecodeBlockStream stream(block, blockLength);
  stream.open(Oxel::DataStreamModeRead);
  start(&stream);
  // The stream is a local, so source_ must not outlive it. This object is declared after the
  // stream and is therefore destroyed first, also when decoding throws.
  struct Detach {
    Oxel::DataStreamInterface*& source;
    ~Detach() { source = nullptr; }
  } detach{source_};
  return decodeRow(rowBuffer, rowLength);
}

void Decoder::decodeOneRow(std::uint8_t* row) {
  State& s = *state_;
  s.a0 = 0;
  s.currentCount = 0;
  switch (mode_) {
    case 0:
      decodeOneDimensional();
      alignRow();
      break;
    case 1:
      synchronise();
      decodeOneDimensional();
      break;
    case 2: {
      synchronise();
      need(1);
      // In mode 2 the bit after the end-of-line code tells how the row is coded: 1 for
      // one-dimensional, 0 for relative to the reference row.
      const bool oneDimensional = (s.reserve & 1u) != 0;
      consume(1);
      if (oneDimensional)
        decodeOneDimensional();
      else
        decodeTwoDimensional();
      break;
    }
    default:
      decodeTwoDimensional();
      break;
  }
  // An end-of-line code can stop a row early; such a short row is an error, not padded with white.
  if (s.a0 != s.width) badLength(s.a0);
  // Painting comes before keepAsReference, which overwrites the run lengths with positions.
  s.rowFill(row, s.rowBytes, s.width, s.current, s.currentCount);
  if (twoDimensional_) keepAsReference();
}

void Decoder::synchronise() {
  State& s = *state_;
  if (!s.endOfLineSeen) {
    for (;;) {
      // Missing bits must not count as zeros here, or the end of the data would pass for an
      // end-of-line code.
      if (!needStrict(kEolZeros)) badLength(0);
      if ((s.reserve & ((1u << kEolZeros) - 1)) == 0) break;
      consume(1);
    }
  }
  // Drops the code's zeros, or those left of it, together with any fill zeros, up to and including
  // the final one bit.
  for (;;) {
    if (!needStrict(1)) badLength(0);
    const bool one = (s.reserve & 1u) != 0;
    consume(1);
    if (one) break;
  }
  s.endOfLineSeen = false;
}

void Decoder::decodeOneDimensional() {
  State& s = *state_;
  int colour = 0;
  // Runs alternate from white, so a row that begins black starts with a white run of 0. The loop
  // stops at the width without reading on; an end-of-line code there is left for synchronise.
  while (s.a0 < s.width) {
    std::uint32_t run = 0;
    const bool complete = decodeRun(colour, &run);
    if (!complete) {
      // Make-up codes without their terminating code still count: with a width of 1728, a make-up
      // of 1728 followed by an end of line is a complete row.
      if (run != 0) appendRun(run);
      s.endOfLineSeen = true;
      return;
    }
    appendRun(run);
    colour ^= 1;
  }
}

bool Decoder::decodeRun(int colour, std::uint32_t* run) {
  State& s = *state_;
  const Tables& t = tables();
  const int lookupBits = colour == 0 ? kWhiteBits : kBlackBits;
  const Entry* table = colour == 0 ? t.white.data() : t.black.data();
  // Make-up codes add up until a terminating code closes the run: 200 arrives as 192 and then 8.
  // The width check after each code also bounds a long chain of make-up codes.
  std::uint64_t pending = 0;
  for (;;) {
    need(lookupBits);
    const Entry& e = table[s.reserve & ((1u << lookupBits) - 1)];
    switch (e.kind) {
      case kTerminating:
      case kMakeUp:
        consume(e.length);
        pending += static_cast<std::uint64_t>(e.value);
        if (s.a0 + pending > s.width) badLength(s.a0 + pending);
        if (e.kind == kTerminating) {
          *run = static_cast<std::uint32_t>(pending);
          return true;
        }
        break;
      case kEndOfLine:
        consume(e.length);
        *run = static_cast<std::uint32_t>(pending);
        return false;
      default:
        badCode(colour == 0 ? "WhiteTable" : "BlackTable");
    }
  }
}

void Decoder::appendRun(std::uint64_t run) {
  State& s = *state_;
  // Runs of length 0 do not advance a0, so the width alone would not keep a row within its array.
  if (s.currentCount >= s.capacity) badLength(s.a0);
  s.current[s.currentCount++] = static_cast<std::uint32_t>(run);
  s.a0 += run;
}

// Codes the row by its differences from the reference. With width 10 and reference positions 3, 7,
// 10, the codes VL1, V0, V0 give a1 = 2, 7, 10, hence the runs white 2, black 5, white 3.
void Decoder::decodeTwoDimensional() {
  State& s = *state_;
  const Tables& t = tables();
  const std::uint32_t* ref = s.reference;
  const std::size_t refCount = s.referenceCount;  // ref[refCount], ref[refCount + 1]: width
  const std::uint64_t width = s.width;
  std::size_t j = 0;           // first reference element to the right of a0
  std::uint64_t runStart = 0;  // where the run of a0's colour began
  int colour = 0;
  bool atStart = true;  // a0 is the imaginary white element before pixel 0
  bool endOfLine = false;

  // Closes the run of a0's colour at `end`.
  auto closeRun = [&](std::uint64_t end) {
    // After a pass a0 lies beyond runStart. Setting it back lets appendRun add the whole run,
    // passed pixels included, and land exactly on end.
    s.a0 = runStart;
    appendRun(end - runStart);
    runStart = end;
  };

  while (s.a0 < width && !endOfLine) {
    // At the start a change at pixel 0 still lies to the right of a0 and must stay eligible as b1;
    // later, elements at or before a0 are skipped.
    if (!atStart)
      while (j < refCount && ref[j] <= s.a0) ++j;
    // b1 has the colour opposite to a0's: even elements start black runs.
    std::size_t k = j + ((j & 1u) != static_cast<std::size_t>(colour) ? 1 : 0);
    // Beyond the last change both b1 and b2 are the width, read from the two closing elements.
    if (k > refCount) k = refCount;
    const std::uint64_t b1 = ref[k];
    const std::uint64_t b2 = ref[k + 1];

    need(kModeBits);
    const Entry& e = t.mode[s.reserve & ((1u << kModeBits) - 1)];
    switch (e.kind) {
      case kPass:
        consume(e.length);
        // The colour stays and no run is stored: the pixels up to b2 join the run that a later
        // code closes.
        s.a0 = std::max(s.a0, b2);
        break;
      case kVertical: {
        consume(e.length);
        // Signed, because b1 - 3 can fall below 0. A position left of a0 or beyond the width is
        // refused, so a0 never moves back and j only has to move forward.
        const std::int64_t a1 = static_cast<std::int64_t>(b1) + e.value;
        if (a1 < static_cast<std::int64_t>(s.a0) || a1 > static_cast<std::int64_t>(width))
          badCode("MainTable");
        closeRun(static_cast<std::uint64_t>(a1));
        colour ^= 1;
        break;
      }
      case kHorizontal: {
        consume(e.length);
        std::uint32_t run = 0;
        // Each run is checked against the width from a0 on.
        if (!decodeRun(colour, &run)) {
          // The part of the run read so far stays open and is closed after the loop.
          s.a0 += run;
          endOfLine = true;
          break;
        }
        // Measured from a0 but closed from runStart, so pixels skipped by an earlier pass belong
        // to this first run.
        closeRun(s.a0 + run);
        if (!decodeRun(colour ^ 1, &run)) {
          if (run != 0) appendRun(run);
          runStart = s.a0;
          endOfLine = true;
          break;
        }
        // Two runs of opposite colours are now stored, so the colour for the next code is
        // unchanged.
        appendRun(run);
        runStart = s.a0;
        break;
      }
      case kExtension:
        unsupportedExtension();
      case kModeEndOfLine:
        need(kEolZeros);
        if ((s.reserve & ((1u << kEolZeros) - 1)) != 0) badCode("EOL");
        consume(kEolZeros);
        endOfLine = true;
        break;
      default:
        badCode("MainTable");
    }
    atStart = false;
  }
  // Tells the next synchronise, in mode 2, that the zeros are already consumed.
  if (endOfLine) s.endOfLineSeen = true;
  // A pass at the end of the row, or an end-of-line code, leaves a run open.
  if (s.a0 > runStart) closeRun(s.a0);
}

void Decoder::keepAsReference() {
  State& s = *state_;
  // Swapping pointers avoids a copy; the old reference becomes the space for the next row's runs.
  std::swap(s.current, s.reference);
  // The finished runs become changing-element positions.
  std::uint64_t x = 0;
  for (std::size_t i = 0; i < s.currentCount; ++i) {
    // Runs 3, 4, 3 become 3, 7, 10. Runs of 0 are kept as repeated positions, because the parity
    // of the index tells the colour of a change.
    x += s.reference[i];
    s.reference[i] = static_cast<std::uint32_t>(std::min<std::uint64_t>(x, s.width));
  }
  s.referenceCount = s.currentCount;
  s.reference[s.referenceCount] = s.width;
  s.reference[s.referenceCount + 1] = s.width;
}

void Decoder::alignRow() {
  State& s = *state_;
  int boundary = 0;
  // Bit 0x10 takes precedence when both are set.
  if (s.options & 0x10)
    boundary = 8;
  else if (s.options & 0x100)
    boundary = 16;
  if (boundary == 0) return;
  // Bits consumed since start: after 3 bytes with 5 bits held the position is 19, so 5 bits are
  // skipped to reach a multiple of 8, or 13 to reach a multiple of 16.
  const std::uint64_t position = s.bytesRead * 8 - static_cast<std::uint64_t>(s.held);
  int skip = static_cast<int>((boundary - position % boundary) % boundary);
  while (skip > 0) {
    if (s.held == 0 && !fill(1)) return;  // nothing left to skip
    const int step = std::min(skip, s.held);
    consume(step);
    skip -= step;
  }
}

// Adds input bytes until the reserve holds `bits`; false when the source ran dry.
bool Decoder::fill(int bits) {
  State& s = *state_;
  // At most 13 bits are asked for, so the reserve holds no more than 20 and the shift stays within
  // its 32 bits.
  while (s.held < bits) {
    std::uint8_t byte = 0;
    int delivered = 0;
    if (source_ != nullptr) source_->read(1, &byte, &delivered);
    if (delivered != 1) return false;
    s.reserve |= static_cast<std::uint32_t>(s.translate[byte]) << s.held;
    s.held += 8;
    ++s.bytesRead;
  }
  return true;
}

// Missing bits at the end of the data read as zeros while real bits remain.
void Decoder::need(int bits) {
  // Lets a last code shorter than the lookup width be decoded from the bits that are left; only an
  // empty reserve is an error.
  if (!fill(bits) && state_->held == 0) prematureEnd();
}

bool Decoder::needStrict(int bits) { return fill(bits); }

void Decoder::consume(int bits) {
  State& s = *state_;
  s.reserve >>= bits;
  // A code matched partly on the zeros beyond the data may be longer than what is held, hence the
  // floor at 0.
  s.held = std::max(0, s.held - bits);
}

void Decoder::prematureEnd() const {
  char text[64];
  std::snprintf(text, sizeof text, "PrematureEOF:: %d\n", static_cast<int>(state_->a0));
  Oxel::raiseRoot(text);
}

void Decoder::badCode(const char* table) const {
  char text[96];
  std::snprintf(text, sizeof text, "Bad code word in %s at scanline (x %lu)", table,
                static_cast<unsigned long>(state_->a0));
  Oxel::raiseRoot(text);
}

void Decoder::badLength(std::uint64_t reached) const {
  char text[96];
  std::snprintf(text, sizeof text, "BadLength: (x %lu) : %d", static_cast<unsigned long>(reached),
                width_);
  Oxel::raiseRoot(text);
}

void Decoder::unsupportedExtension() const {
  char text[64];
  std::snprintf(text, sizeof text, "Unsupported extentsion (x %lu)",
                static_cast<unsigned long>(state_->a0));
  Oxel::raiseRoot(text);
}
