/*
 * Exercises how a session keeps its codecs and how findCodec picks one of them for a file. The
 * codecs either give one fixed answer or know a few named files, so each expected choice follows
 * from the order of registration, the weak-signature flag and the answers. The session comes from
 * the fixture, except in the table of identify cases, which replaces it for each row. Codecs and
 * resolvers belong to the tests, not to the session, so a resolver has to be detached before its
 * session is destroyed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/codec/NoResolver.h"
#include "core/codec/TestCodec.h"
#include "core/session/IdentifyingCodec.h"
#include "core/session/SessionFixture.h"
#include "oxel/FormatCodecApiVersionInterface.h"
#include "oxel/OXELSession.h"

namespace {

using CodecRegistry = SessionTest;

// Registers 21 codecs, then reads them back by index, with the first index on either side of the
// range expected to give null. Each codec sits behind a unique_ptr, so its address stays the same
// when the vector moves its elements.
TEST_F(CodecRegistry, KeepsRegistrationOrderWhileGrowingPastTen) {
  std::vector<std::unique_ptr<IdentifyingCodec>> codecs;
  for (int i = 0; i < 21; ++i) {
    codecs.push_back(std::make_unique<IdentifyingCodec>());
    ASSERT_TRUE(session->registerCodec(codecs.back().get()));
  }
  ASSERT_EQ(session->getNumCodecs(), 21);
  for (int i = 0; i < 21; ++i) EXPECT_EQ(session->getCodec(i), codecs[i].get()) << i;
  EXPECT_EQ(session->getCodec(-1), nullptr);
  EXPECT_EQ(session->getCodec(21), nullptr);
}

class ApiVersion : public Oxel::FormatCodecApiVersionInterface {
 public:
  explicit ApiVersion(int major) : major_(major) {}
  int getApiMajor() const override { return major_; }
  int getApiMinor() const override { return 0; }

 private:
  int major_;
};

// The same major goes to registerCodec and to isApiVersionSupported, and the two must agree.
TEST_F(CodecRegistry, AcceptsOnlyApiMajorSix) {
  struct Case {
    int apiMajor;
    bool accepted;
  };
  // The neighbours 5 and 7 catch a comparison that is too loose, and -6 catches one that drops the
  // sign.
  const Case cases[] = {{5, false}, {6, true}, {7, false}, {0, false}, {-6, false}};
  // Goes from 0 to 1 at major 6 and stays there, so a refused codec that still took a slot would
  // show in the count.
  int registered = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.apiMajor);
    IdentifyingCodec codec(IdentifyResultNotThisFormat, false, c.apiMajor);
    EXPECT_EQ(session->registerCodec(&codec), c.accepted);
    if (c.accepted) ++registered;
    EXPECT_EQ(session->getNumCodecs(), registered);
    ApiVersion version(c.apiMajor);
    EXPECT_EQ(session->isApiVersionSupported(version), c.accepted);
  }
  EXPECT_FALSE(session->registerCodec(nullptr));
}

struct CodecSetup {
  IdentifyResult answer;
  bool weak;
};

// One row of the identify table: the codecs in registration order, and what findCodec must return
// and choose.
struct IdentifyCase {
  const char* name;
  std::vector<CodecSetup> codecs;
  IdentifyResult expected;
  int chosen;  // index of the chosen codec, -1 for none
};

constexpr IdentifyResult kThis = IdentifyResultThisFormat;
constexpr IdentifyResult kVariant = IdentifyResultUnsupportedVariant;
constexpr IdentifyResult kNot = IdentifyResultNotThisFormat;
constexpr IdentifyResult kDamaged = IdentifyResultDamaged;

// The rows pin down the order of asking. Strong codecs come first, and the first answer other than
// kNot settles it, even kDamaged. Then the weak codecs are asked for kThis, and then asked again
// for kVariant. If no pass chooses, the result is the last answer given and the codec is null. For
// example, weak {kVariant, kThis} gives kThis from index 1, because the variant is not considered
// until the third pass.
TEST_F(CodecRegistry, IdentifiesInThreePasses) {
  const IdentifyCase cases[] = {
      {"no codecs", {}, kNot, -1},
      {"damaged ahead of recognised", {{kDamaged, false}, {kThis, false}}, kDamaged, 0},
      {"first strong answer other than 2", {{kNot, false}, {kVariant, false}, {kThis, false}},
       kVariant, 1},
      {"strong codec ahead of a weak one", {{kThis, true}, {kThis, false}}, kThis, 1},
      {"lone weak codec recognising", {{kNot, false}, {kThis, true}}, kThis, 1},
      {"lone weak codec with a variant", {{kNot, false}, {kVariant, true}}, kVariant, 1},
      {"weak recognised beats an earlier weak variant",
       {{kVariant, true}, {kThis, true}},
       kThis,
       1},
      {"weak damaged chooses nothing", {{kDamaged, true}}, kDamaged, -1},
      {"weak damaged after a weak variant", {{kVariant, true}, {kDamaged, true}}, kVariant, 0},
      {"last codec asked is the last weak one", {{kNot, false}, {kNot, true}, {kDamaged, true}},
       kDamaged, -1},
      {"all answer not this format", {{kNot, false}, {kNot, true}, {kNot, false}}, kNot, -1},
  };
  TestCodecs::NoResolver resolver;
  for (const IdentifyCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Codecs cannot be unregistered: each case gets a session of its own.
    Oxel::OXELSession::destroyForTesting();
    // Assigned to the fixture's member, so TearDown destroys the session of the last row.
    session = Oxel::OXELSession::create(pagingFile.specifier(), 0, 0);
    ASSERT_NE(session, nullptr);
    session->setRelatedFileResolver(&resolver);
    std::vector<std::unique_ptr<IdentifyingCodec>> codecs;
    for (const CodecSetup& s : c.codecs) {
      codecs.push_back(std::make_unique<IdentifyingCodec>(s.answer, s.weak));
      ASSERT_TRUE(session->registerCodec(codecs.back().get()));
    }
    int stale = 0;
    // Starts as a non-null pointer that is never followed, so a null afterwards proves that
    // findCodec wrote it.
    Oxel::ImageFormatCodec* chosen = reinterpret_cast<Oxel::ImageFormatCodec*>(&stale);
    EXPECT_EQ(session->findCodec(sessionTestPath("/tmp/any.img"), &chosen), c.expected);
    EXPECT_EQ(chosen, c.chosen < 0 ? nullptr : codecs[static_cast<std::size_t>(c.chosen)].get());
    // A codec that was not reached still has a null lastResolver, so the resolver is compared just
    // for those that were asked.
    for (const auto& codec : codecs)
      if (codec->identifyCalls > 0) {
        EXPECT_EQ(codec->lastResolver, &resolver);
      }
    // A session deletes the resolver it holds when it is destroyed, and this one lives on the
    // stack, so it is taken back before the next row or TearDown.
    session->setRelatedFileResolver(nullptr);
  }
}

TEST_F(CodecRegistry, AsksNoCodecForAnythingButAPath) {
  IdentifyingCodec codec(kThis);
  ASSERT_TRUE(session->registerCodec(&codec));
  const Oxel::FileSpecifier notPaths[] = {
      Oxel::FileSpecifier(),
      Oxel::FileSpecifier(Oxel::AsciiStringBuffer("<image/>"), FileSpecifierDescription),
  };
  for (const Oxel::FileSpecifier& file : notPaths) {
    int stale = 0;
    Oxel::ImageFormatCodec* chosen = reinterpret_cast<Oxel::ImageFormatCodec*>(&stale);
    EXPECT_EQ(session->findCodec(file, &chosen), kNot);
    EXPECT_EQ(chosen, nullptr);
  }
  EXPECT_EQ(codec.identifyCalls, 0);
  // The codec pointer is optional: with null the answer still comes back, and the codec is asked
  // once.
  EXPECT_EQ(session->findCodec(sessionTestPath("/tmp/a.img"), nullptr), kThis);
  EXPECT_EQ(codec.identifyCalls, 1);
}

TEST_F(CodecRegistry, RoutesFilesToTheTestCodecsThatKnowThem) {
  TestCodecs::TestCodec strong;
  TestCodecs::CodecSpec weakSpec;
  weakSpec.weakSignature = true;  // tried last, as Targa asks
  TestCodecs::TestCodec weak(weakSpec);
  strong.addFile(u"a.tst", {IdentifyResultThisFormat, {TestCodecs::FrameSpec{}}});
  strong.addFile(u"old.tst", {IdentifyResultUnsupportedVariant, {}});
  weak.addFile(u"a.tst", {IdentifyResultThisFormat, {}});
  weak.addFile(u"b.tga", {IdentifyResultThisFormat, {}});
  weak.addFile(u"c.tga", {IdentifyResultDamaged, {}});
  // The weak codec is registered first, so the strong one wins a.tst by its signature and not by
  // its place in the list.
  ASSERT_TRUE(session->registerCodec(&weak));
  ASSERT_TRUE(session->registerCodec(&strong));

  struct Case {
    const char16_t* file;
    IdentifyResult expected;
    Oxel::ImageFormatCodec* chosen;
  };
  const Case cases[] = {
      {u"a.tst", kThis, &strong},   {u"old.tst", kVariant, &strong}, {u"b.tga", kThis, &weak},
      {u"c.tga", kDamaged, nullptr}, {u"none.bin", kNot, nullptr},
  };
  for (const Case& c : cases) {
    // Starts at a real codec, so the two rows that expect null fail if findCodec leaves it alone.
    Oxel::ImageFormatCodec* chosen = &strong;
    EXPECT_EQ(session->findCodec(TestCodecs::pathOf(c.file), &chosen), c.expected);
    EXPECT_EQ(chosen, c.chosen);
  }
  // The weak codec was asked only for the files no strong codec claimed, twice
  // for those it did not recognise.
  EXPECT_EQ(weak.count("identify a.tst"), 0);
  EXPECT_EQ(weak.count("identify b.tga"), 1);
  // A damaged answer satisfies neither weak pass, hence two questions, where b.tga was settled by
  // the first.
  EXPECT_EQ(weak.count("identify c.tga"), 2);
}

}  // namespace
