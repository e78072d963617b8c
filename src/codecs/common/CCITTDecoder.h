#pragma once

#include <cstdint>
#include <memory>

#include "oxel/DataStreamInterface.h"
#include "oxel/HeapOperators.h"

// Decodes bitonal fax data into packed rows: first pixel in the most
// significant bit, white 0, black 1.
//
// Modes: 0 modified Huffman rows without end-of-line codes (options 0x10
// byte-align and, failing that, 0x100 word-align each row); 1 T.4
// one-dimensional rows, each after an end-of-line code; 2 T.4 with a tag bit
// after each end-of-line code choosing one- or two-dimensional coding; 3 T.6.
// A non-zero bit order means the first pixel of each input byte is in its
// most significant bit.
//
// Every decoding failure throws a root Oxel::OXELException with one of the
// messages "PrematureEOF:: %d\n", "Bad code word in %s at scanline (x %lu)",
// "BadLength: (x %lu) : %d" and "Unsupported extentsion (x %lu)".
class CCITTDecoder : public Oxel::HeapOperators {
 public:
  virtual ~CCITTDecoder();
  // Throws Oxel::OXELException for a width below 1 or a mode outside 0..3.
  virtual void init(int mode, int bitOrder, int options, int width) = 0;
  // The stream must be open for reading; it is not owned.
  virtual void start(Oxel::DataStreamInterface* source) = 0;
  // Decodes length / row bytes whole rows into buffer; true unless it throws.
  virtual bool decodeRow(std::uint8_t* buffer, int length) = 0;
  // Starts on the block and decodes rowLength / row bytes rows from it.
  virtual bool decodeBlock(const std::uint8_t* block, int blockLength, std::uint8_t* rowBuffer,
                           int rowLength) = 0;
};

// The caller owns the decoder.
CCITTDecoder* createCCITTDecoder();

// A read-only stream over a memory block owned by the caller.
class DecodeBlockStream : public Oxel::DataStreamInterface, public Oxel::HeapOperators {
 public:
  DecodeBlockStream(const std::uint8_t* block, int length);
  ~DecodeBlockStream() override;

  void read(int bytes, void* destination, int* delivered) override;
  bool write(int bytes, const void* source) override;
  // Mode 1 only, and only once.
  bool open(int mode) override;
  bool rewind() override;
  void close() override;

 private:
  const std::uint8_t* block_;
  int length_;
  int position_ = 0;
  int mode_ = 0;
};

class Decoder : public CCITTDecoder {
 public:
  Decoder();
  ~Decoder() override;
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;

  void init(int mode, int bitOrder, int options, int width) override;
  void start(Oxel::DataStreamInterface* source) override;
  bool decodeRow(std::uint8_t* buffer, int length) override;
  bool decodeBlock(const std::uint8_t* block, int blockLength, std::uint8_t* rowBuffer,
                   int rowLength) override;

 private:
  struct State;

  void decodeOneRow(std::uint8_t* row);
  void synchronise();
  void decodeOneDimensional();
  void decodeTwoDimensional();
  // Decodes one run of a colour; false when an end-of-line code came first.
  bool decodeRun(int colour, std::uint32_t* run);
  void appendRun(std::uint64_t run);
  void alignRow();
  void keepAsReference();

  bool fill(int bits);
  void need(int bits);
  bool needStrict(int bits);
  void consume(int bits);

  [[noreturn]] void prematureEnd() const;
  [[noreturn]] void badCode(const char* table) const;
  [[noreturn]] void badLength(std::uint64_t reached) const;
  [[noreturn]] void unsupportedExtension() const;

  int mode_ = 0;
  int bitOrder_ = 0;
  int options_ = 0;
  int width_ = 0;
  std::unique_ptr<State> state_;
  Oxel::DataStreamInterface* source_ = nullptr;
  bool twoDimensional_ = false;
};
