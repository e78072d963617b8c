#pragma once

#include <cstdint>
#include <memory>

#include "oxel/HeapOperators.h"

// Encodes packed bitonal rows (first pixel in the most significant bit,
// white 0, black 1) as fax data into a caller's buffer. Modes as for
// CCITTDecoder: 0 and 1 modified Huffman rows, 2 T.4 two-dimensional with K
// 2, 3 T.6. Options: 0x1 fill so that each end-of-line code ends on a byte
// boundary; 0x10 byte-aligned rows, else 0x100 rows aligned to 16 bits (both
// after one-dimensional rows); 0x1000 no end-of-line codes (modes 0 to 2).
// Mode 0 writes end-of-line codes unless 0x1000 is given: the decoder's mode
// 0 reads rows without them, so pair the two with 0x1000.
//
// Bit order 1 puts the first coded bit in the most significant bit of each
// byte; any other value reverses the bits of every byte a call adds.
//
// A full buffer is the only failure: output wraps to the buffer start, the
// call answers false and the output is not usable until the next start.
class CCITTEncoder : public Oxel::HeapOperators {
 public:
  virtual ~CCITTEncoder();
  virtual void init(int mode, int bitOrder, int options, int width) = 0;
  // One shot: rows, then the end (EOFB in mode 3, then the partial byte).
  virtual bool encode(const std::uint8_t* rows, int byteCount, std::uint8_t* output, int capacity,
                      int* written) = 0;
  virtual void start(std::uint8_t* output, int capacity) = 0;
  // Output position back to the buffer start; the coding state carries on.
  virtual void resetOutput() = 0;
  // written: the bytes this call added.
  virtual bool encodeRows(const std::uint8_t* rows, int byteCount, int* written) = 0;
  // Answers (and sets written to) the bytes this call added.
  virtual int finish(int* written) = 0;
};

// The caller owns the encoder.
CCITTEncoder* createCCITTEncoder();

class Encoder : public CCITTEncoder {
 public:
  Encoder();
  ~Encoder() override;
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;

  void init(int mode, int bitOrder, int options, int width) override;
  bool encode(const std::uint8_t* rows, int byteCount, std::uint8_t* output, int capacity,
              int* written) override;
  void start(std::uint8_t* output, int capacity) override;
  void resetOutput() override;
  bool encodeRows(const std::uint8_t* rows, int byteCount, int* written) override;
  int finish(int* written) override;

 private:
  struct State;

  void resetCoding();
  void encodeRow(const std::uint8_t* row);
  void encodeOneDimensional(const std::uint8_t* row);
  void encodeTwoDimensional(const std::uint8_t* row);
  void putSpan(std::uint32_t span, int colour);
  void putEndOfLine();
  void putBits(std::uint32_t bits, int length);
  void completeByte();
  void storeByte(std::uint8_t byte);
  // Starts the count of a call's bytes; endCall reverses them when needed and
  // answers how many there are.
  void beginCall();
  int endCall();

  int mode_ = 0;
  int bitOrder_ = 1;
  int width_ = 0;
  bool twoDimensional_ = false;
  bool fillBeforeEndOfLine_ = false;
  bool byteAligned_ = false;
  bool wordAligned_ = false;
  bool noEndOfLine_ = false;
  bool overflow_ = false;
  std::unique_ptr<State> state_;
  std::uint8_t* output_ = nullptr;
  int capacity_ = 0;
  int position_ = 0;
  int bytesWritten_ = 0;
};
