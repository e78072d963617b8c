#pragma once

// The JPEG codec's properties: density, quality, comments and the
// progressive flag, and the property set its frames hand out.

#include "oxel/FormatCodecBooleanProperty.h"
#include "oxel/FormatCodecDensity.h"
#include "oxel/FormatCodecIntProperty.h"
#include "oxel/FormatCodecPropertySetIterator.h"
#include "oxel/FormatCodecStringProperty.h"

// Codec string ids of the JPEG texts.
enum JfifString : int {
  JfifStringName = 7100,
  JfifStringDescription = 7101,
  JfifStringCredit = 7102,
  JfifStringFirstExtension = 7103,
  JfifStringDensityName = 7104,
  JfifStringDensityDescription = 7105,
  JfifStringCommentName = 7106,
  JfifStringCommentDescription = 7107,
  JfifStringProgressiveName = 7108,
  JfifStringProgressiveDescription = 7109,
  JfifStringCompressionName = 7110,
  JfifStringCompressionDescription = 7111,
  JfifStringOtherExtension = 7112,
};

// Marks the codec's custom properties (comments, the progressive flag).
class JfifProperty {
 public:
  virtual ~JfifProperty();
  virtual bool isJfifProperty() const;
};

class JfifPropertySetIterator : public Oxel::FormatCodecPropertySetIterator {
 public:
  JfifPropertySetIterator();
  ~JfifPropertySetIterator() override;
};

// The JFIF density: 1 x 1 without unit by default. Values are kept truncated
// to 16-bit unsigned integers, as the file stores them.
class JfifDensity : public Oxel::FormatCodecDensity {
 public:
  JfifDensity();
  JfifDensity(const JfifDensity& other);
  ~JfifDensity() override;
  JfifDensity* clone() const override;
  bool setDensity(double x, double y) override;
  int getCodecDensityCode() const override;

  // The 16-bit value a density is kept as: truncated; 0 for values that no
  // 16-bit unsigned integer holds (negative, too large, not a number).
  static double toStoredValue(double value);
};

// The quality, 0 to 100 (write only); 100 by default.
class JfifCompression : public Oxel::FormatCodecIntProperty {
 public:
  JfifCompression();
  JfifCompression(const JfifCompression& other);
  ~JfifCompression() override;
  JfifCompression* clone() const override;
};

// The bytes of one comment segment (8-bit text without terminator when read).
class JfifComment : public Oxel::FormatCodecStringProperty, public JfifProperty {
 public:
  static constexpr int kReadMaxLength = 65500;
  static constexpr int kWriteMaxLength = 65530;

  JfifComment(const Oxel::StringBuffer& text, int maxLength);
  JfifComment(const JfifComment& other);
  ~JfifComment() override;
  JfifComment* clone() const override;
  // The stored text itself.
  const Oxel::StringBuffer& text() const { return value_; }
};

// Asks for a progressive file (write only). The library is given no scan
// script, so the file stays sequential.
class JfifProgressiveOutput : public Oxel::FormatCodecBooleanProperty, public JfifProperty {
 public:
  JfifProgressiveOutput();
  JfifProgressiveOutput(const JfifProgressiveOutput& other);
  ~JfifProgressiveOutput() override;
  JfifProgressiveOutput* clone() const override;
};
