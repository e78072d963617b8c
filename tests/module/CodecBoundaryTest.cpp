// Codec-side objects made here, in the host, are recognised by the module's
// dynamic type tests, and the module's property copies keep their classes.
#include <gtest/gtest.h>

#include <memory>

#include "oxel/CorrelationProtocol.h"
#include "oxel/FileSpecifier.h"
#include "oxel/FormatCodecExternalCorrelation.h"
#include "oxel/FormatCodecIntProperty.h"
#include "oxel/FormatCodecPropertySetIterator.h"

namespace {

// Of all the overrides only write() leaves a trace: it raises a counter that the test owns. The
// others are empty because the test needs nothing from them.
class HostCorrelation : public Oxel::FormatCodecExternalCorrelation {
 public:
  explicit HostCorrelation(int* writes) : writes_(writes) {}
  // Copies share the counter by pointer, so a write on a copy counts just as one on the original
  // does.
  HostCorrelation* clone() const override { return new HostCorrelation(*this); }
  void getFileSpecifier(Oxel::FileSpecifier&) const override {}
  void getDirectory(Oxel::FileSpecifier&) const override {}
  void getBaseName(Oxel::StringBuffer&) const override {}
  void getExtension(Oxel::StringBuffer&) const override {}
  void setBaseName(const Oxel::StringBuffer&) override {}
  void setDirectory(const Oxel::FileSpecifier&) override {}
  void read() override {}
  void write() override { ++*writes_; }
  void setOrientationMode(int) override {}
  void setImageSize(int, int) override {}
  void setBitsPerPixel(int) override {}

 private:
  // Borrowed, so the int must outlive this object and its clones.
  int* writes_;
};

TEST(ModuleBoundary, HostCorrelationsAreFoundInside) {
  int writes = 0;
  Oxel::FormatCodecPropertySetIterator list;
  const HostCorrelation mine(&writes);
  list.add(&mine);
  Oxel::writeExternalCorrelations(list, 1, 1, 8);  // a dynamic_cast inside the module
  EXPECT_EQ(writes, 1);
  EXPECT_NE(dynamic_cast<HostCorrelation*>(list.findByKind(PropertyKindCorrelation)), nullptr);
}

TEST(ModuleBoundary, ModuleCopiesOfHostPropertiesKeepTheirClass) {
  class Quality : public Oxel::FormatCodecIntProperty {
   public:
    // The base constructor takes only the three numbers, so the kind is set in the body. Without
    // it findByKind would have no matching kind to look for.
    Quality() : FormatCodecIntProperty(0, 100, 75) { kind_ = PropertyKindCompression; }
    // Clones as Quality. If this override were left out, a copy made by the base class would be a
    // plain FormatCodecIntProperty and the dynamic_cast at the end would give null.
    Quality* clone() const override { return new Quality(*this); }
  };
  Oxel::FormatCodecPropertySetIterator set;
  const Quality q;
  set.add(&q);
  const Oxel::FormatCodecPropertySetIterator copy(set);
  EXPECT_NE(dynamic_cast<Quality*>(copy.findByKind(PropertyKindCompression)), nullptr);
}

}  // namespace
